// The kernel check of the combed-area family.
#include <utility>

#include "analysis/areas/dsp.h"
#include "tests/support/kernel_check.h"

namespace kernel_check {

// Each kernel runs through call_and_compare with a lambda that returns everything it produced:
// counts paired with the written mark rows, so both have to match.
TEST_P(KernelCheck, CombedAreas)
{
    const Tables<analysis::AreaKernels> tables(isa());
    // The six rows of marks of a pair (Y, Cb, Cr of both rows).
    using PairMarks = std::vector<Bytes>;
    for_each_width({4, 60, 255}, [&](const RowCase& c) {
        // Nine lines of three planes (line x 3 + frame).
        std::vector<Bytes> planes;
        // 27 buffers: nine lines of three planes, where line i, plane p uses buffer 3*i + p.
        for (int i = 0; i < 27; ++i)
            planes.push_back(input.bytes(c.bytes, c.wobble));
        analysis::PlaneRows lines[9];
        for (int i = 0; i < 9; ++i)
            for (int p = 0; p < 3; ++p)
                lines[i].p[p] = planes[static_cast<std::size_t>(3 * i + p)].data();

        // Marking, with both product floors.
        for (const int threshold : {0, 16, 96, 768}) {
            // Every threshold is tried with both floors.
            for (const int floor : {-4, 0}) {
                ASSERT_TRUE(tables.call_and_compare(c.where("mark_pair_row"), [&](const auto& dsp, std::uint8_t fill) {
                    PairMarks out(6, Bytes(c.bytes, fill));
                    const int count = dsp.mark_pair_row(lines[0], lines[1], lines[2], c.width, threshold, floor,
                                                        out[0].data(), out[1].data(), out[2].data(), out[3].data(),
                                                        out[4].data(), out[5].data());
                    return std::pair{count, out};
                }));
            }
        }

        // Motion test on marks set here and there.
        for (const int motion : {0, 1, 4, 50, 10000}) {
            PairMarks marks;
            for (std::size_t r = 0; r < 6; ++r)
                marks.push_back(input.marks(c.bytes, 3, r % 3 == 0 ? 255 : 128));
            ASSERT_TRUE(tables.call_and_compare(c.where("still_pair_row"), [&](const auto& dsp, std::uint8_t) {
                // Copied on every call because still_pair_row writes into the marks, so each ISA
                // starts from the same ones.
                PairMarks out = marks;
                const int removed = dsp.still_pair_row(lines, c.width, motion, out[0].data(), out[1].data(),
                                                       out[2].data(), out[3].data(), out[4].data(), out[5].data());
                return std::pair{removed, out};
            }));
        }
    });
    // One mark anywhere, or none.
    for (const int w : kWidths) {
        const auto n = static_cast<std::size_t>(w);
        // Mark runs up to n inclusive: mark == n leaves the row all zero, and every other value
        // sets a single 1 at that position.
        for (std::size_t mark = 0; mark <= n; ++mark) {
            Bytes row(n, 0);
            if (mark < n)
                row[mark] = 1;
            ASSERT_TRUE(tables.call_and_compare(
                "any_marked width " + std::to_string(w) + " mark " + std::to_string(mark),
                [&](const auto& dsp, std::uint8_t) { return dsp.any_marked(row.data(), w); }));
        }
    }
}

}  // namespace kernel_check

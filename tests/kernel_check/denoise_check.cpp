// The kernel check of the denoiser's family: spatial rows and the temporal
// average.
#include <utility>

#include "modules/dodavorad/dsp.h"
#include "tests/support/kernel_check.h"

namespace kernel_check {

TEST_P(KernelCheck, DenoiseSpatialRows)
{
    // Tables are built for the parameter's instruction set, and each lambda given to
    // call_and_compare below runs one entry of the table it is handed and returns that entry's
    // outputs.
    const Tables<dodavorad::DenoiseKernels> tables(isa());
    // Each RowCase gives a width, its byte count and a wobble; c.wobble feeds every input.bytes
    // call below, from near-flat rows at 3 to far-ranging ones at 255.
    for_each_width({3, 12, 40, 255}, [&](const RowCase& c) {
        // The three rows are drawn once per case and shared by every level and every missing-row
        // choice, so only those settings vary between calls.
        const Bytes above = input.bytes(c.bytes, c.wobble);
        const Bytes row = input.bytes(c.bytes, c.wobble);
        const Bytes below = input.bytes(c.bytes, c.wobble);
        // Levels at the limits of each sum width of the byte-lane kernels,
        // and beyond 255.
        for (const int level : {0, 1, 3, 9, 14, 15, 31, 32, 40, 127, 128, 200, 254, 255, 300}) {
            // Interior rows, and rows at the top, the bottom or both.
            for (const int missing : {0, 1, 2, 3}) {
                // Bit 0 of missing drops the row above and bit 1 the row below, each passed as
                // null: 1 is a top row, 2 a bottom row and 3 a lone row.
                const std::uint8_t* up = (missing & 1) != 0 ? nullptr : above.data();
                const std::uint8_t* down = (missing & 2) != 0 ? nullptr : below.data();
                const std::string where = c.where("filter_row") + " level " + std::to_string(level) +
                                          " missing rows " + std::to_string(missing);
                ASSERT_TRUE(tables.call_and_compare(where, [&](const auto& dsp, std::uint8_t fill) {
                    // The output starts as the fill byte, so a byte the kernel never writes keeps
                    // that value and shows in what is returned.
                    Bytes out(c.bytes, fill);
                    const std::int64_t changes = dsp.filter_row(up, row.data(), down, c.width, level, out.data());
                    // The change count filter_row returns goes back with the filtered row, so both
                    // are compared.
                    return std::pair{changes, out};
                }));
            }
        }
    });
}

TEST_P(KernelCheck, DenoiseTemporalAverage)
{
    const Tables<dodavorad::DenoiseKernels> tables(isa());
    // Per-plane levels for Y, Cb and Cr, in the order the message prints them; they include zeros,
    // uneven planes, and 300 and 1000, beyond a byte.
    const std::vector<dodavorad::PlaneLevels> level_sets = {
        {0, 0, 0}, {9, 3, 3}, {4, 0, 7}, {255, 255, 255}, {300, 1, 1000}, {20, 20, 20}};
    // Pixel counts of 1 and 1100, and counts just under, at and over 16, 64 and 512, so tails of
    // each length follow whole chunks.
    for (const int count : {1, 15, 16, 17, 33, 64, 65, 511, 512, 513, 1100}) {
        const auto n = static_cast<std::size_t>(count);
        for (int slots = 1; slots <= dodavorad::kMaxBlockSlots; ++slots) {
            std::vector<Bytes> data;
            dodavorad::SlotPlanes planes{};
            // There are three planes per slot. The pointers in planes stay valid while data grows,
            // because moving a std::vector keeps its heap buffer.
            for (int k = 0; k < slots; ++k)
                for (int p = 0; p < 3; ++p) {
                    data.push_back(input.bytes(n, 8));
                    planes.planes[p][k] = data.back().data();
                }
            for (int centre = 0; centre < slots; ++centre) {
                for (const auto& l : level_sets) {
                    const std::string where = "average_slots " + std::to_string(count) + " pixels, " +
                                              std::to_string(slots) + " slots, centre " + std::to_string(centre) +
                                              ", levels " + std::to_string(l.y) + "/" + std::to_string(l.cb) + "/" +
                                              std::to_string(l.cr);
                    ASSERT_TRUE(tables.call_and_compare(where, [&](const auto& dsp, std::uint8_t fill) {
                        // One buffer holds the three output planes back to back: Y at 0, Cb at n
                        // and Cr at 2n, with n bytes each.
                        Bytes out(3 * n, fill);
                        dsp.average_slots(planes, slots, centre, l, count, out.data(), out.data() + n,
                                          out.data() + 2 * n);
                        return out;
                    }));
                }
            }
        }
    }
}

}  // namespace kernel_check

// The kernel check of the combed-area repair's area search.
#include <algorithm>

#include "analysis/repair/dsp.h"
#include "tests/support/kernel_check.h"

namespace kernel_check {

TEST_P(KernelCheck, RepairAreaSearch)
{
    const Tables<analysis::RepairKernels> tables(isa());
    // The sum of every area_row result, which the check at the end needs above zero.
    int counted = 0;
    // A single wobble, 20, is used for the background rows.
    for_each_width({20}, [&](const RowCase& c) {
        const std::size_t n = c.bytes;
        // Columns that alternate over the four rows by steps up to 80 with
        // small changes down each field, among plain cartoon columns.
        Bytes rows = input.bytes(4 * n, c.wobble);
        // About half the columns, chosen by input.next(), are rewritten. Rows 0 and 2 sit near
        // base and rows 1 and 3 near base + step, each later row moved by -4 to 4. For example,
        // base 100 with step -30 gives 100, 70, about 100, about 70.
        for (std::size_t x = 0; x < n; ++x) {
            if (input.next() % 2 != 0)
                continue;
            const int base = static_cast<int>(input.next() % 256);
            const int step = static_cast<int>(input.next() % 81) * (input.next() % 2 != 0 ? 1 : -1);
            const int values[4] = {base, base + step, base + static_cast<int>(input.next() % 9) - 4,
                                   base + step + static_cast<int>(input.next() % 9) - 4};
            // Values past the byte range are clamped: base 250 with step 80 stores 255.
            for (std::size_t r = 0; r < 4; ++r)
                rows[r * n + x] = static_cast<std::uint8_t>(std::clamp(values[r], 0, 255));
        }
        const analysis::AreaRows r{rows.data(), rows.data() + n, rows.data() + 2 * n, rows.data() + 3 * n};
        // The steps include -1 and 300, which lie outside 0 to 255.
        for (const int step : {-1, 0, 12, 40, 255, 300}) {
            // History bytes from 0 to 3 are drawn fresh for each step.
            Bytes history(n);
            for (auto& h : history)
                h = static_cast<std::uint8_t>(input.next() % 4);
            // There is one count per 16 columns, rounded up, so 40 columns need 3; each count
            // starts at 0 to 7.
            Bytes counts((n + 15) / 16);
            for (auto& count : counts)
                count = static_cast<std::uint8_t>(input.next() % 8);
            int added = 0;
            ASSERT_TRUE(tables.call_and_compare(c.where("area_row") + " step " + std::to_string(step),
                                                [&](const auto& dsp, std::uint8_t) {
                                                    // area_row updates history and counts in place, so
                                                    // each call gets its own copies and both are
                                                    // returned with its result.
                                                    std::vector<Bytes> out = {history, counts};
                                                    added = dsp.area_row(r, c.width, step, out[0].data(),
                                                                         out[1].data());
                                                    return std::pair{added, out};
                                                }));
            // added holds what the most recent call of the lambda returned.
            counted += added;
        }
    });
    // If no call ever returned more than zero, equal results would not show the search at work.
    EXPECT_GT(counted, 0) << "the rows never alternated: the check proves nothing";
}

}  // namespace kernel_check

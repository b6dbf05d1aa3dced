// The kernel check of the noise detection's family.
#include <utility>

#include "analysis/noise/dsp.h"
#include "tests/support/kernel_check.h"

namespace kernel_check {

TEST_P(KernelCheck, NoiseDetection)
{
    // Tables are built for the parameter's instruction set, and each lambda below runs one entry
    // of the table it is handed and returns its outputs.
    const Tables<analysis::NoiseKernels> tables(isa());
    // Each RowCase gives a width, its byte count and a wobble for input.bytes; only these three
    // wobbles are used here.
    for_each_width({3, 40, 255}, [&](const RowCase& c) {
        const std::size_t n = c.bytes;
        // The three planes are drawn once per case and shared by brightness, bright_class,
        // pair_differences and row_totals.
        const Bytes y = input.bytes(n, c.wobble);
        const Bytes cb = input.bytes(n, c.wobble);
        const Bytes cr = input.bytes(n, c.wobble);
        ASSERT_TRUE(tables.call_and_compare(c.where("brightness"), [&](const auto& dsp, std::uint8_t fill) {
            // Starting the output at the fill byte makes any byte the kernel leaves unwritten part
            // of the returned result.
            Bytes out(n, fill);
            dsp.brightness(y.data(), cb.data(), cr.data(), n, out.data());
            return out;
        }));
        // Thresholds from 0 to 127 are applied over the same luma row.
        for (const int threshold : {0, 1, 50, 127}) {
            ASSERT_TRUE(tables.call_and_compare(c.where("bright_class"), [&](const auto& dsp, std::uint8_t fill) {
                Bytes out(n, fill);
                dsp.bright_class(y.data(), n, threshold, out.data());
                return out;
            }));
        }

        // The mask is shared by erode_row, by erode_columns as its first row, by pair_differences
        // and by row_totals.
        const Bytes mask = input.marks(n, 4, 1);
        ASSERT_TRUE(tables.call_and_compare(c.where("erode_row"), [&](const auto& dsp, std::uint8_t fill) {
            Bytes out(n, fill);
            dsp.erode_row(out.data(), mask.data(), c.width);
            return out;
        }));
        const Bytes row = input.marks(n, 3, 1);
        const Bytes previous = input.marks(n, 3, 1);
        ASSERT_TRUE(tables.call_and_compare(c.where("erode_columns"), [&](const auto& dsp, std::uint8_t) {
            // erode_columns works on its three rows in place, so each call gets fresh copies of
            // mask, row and previous, and all three are returned.
            std::vector<Bytes> rows = {mask, row, previous};
            dsp.erode_columns(rows[0].data(), rows[1].data(), rows[2].data(), c.width);
            return rows;
        }));
        // pair_differences runs only at widths of three or more, and its output holds n - 2 bytes.
        if (c.width >= 3) {
            ASSERT_TRUE(tables.call_and_compare(c.where("pair_differences"), [&](const auto& dsp, std::uint8_t fill) {
                Bytes out(n - 2, fill);
                dsp.pair_differences(y.data(), mask.data(), c.width, out.data());
                return out;
            }));
        }
        ASSERT_TRUE(tables.call_and_compare(c.where("row_totals"), [&](const auto& dsp, std::uint8_t) {
            const analysis::RowTotals totals = dsp.row_totals(mask.data(), y.data(), c.width);
            // RowTotals goes back as a pair of its masked and luma fields, so both are compared.
            return std::pair{totals.masked, totals.luma};
        }));
    });
    // Counting: up to the most blocks the byte lanes hold, onto lanes that
    // already hold counts.
    const analysis::Thresholds thresholds = {0, 1, 2, 3, 5, 8, 13, 19, 20, 21, 100, 127, 128, 200, 254, 255};
    // Block counts run from 1 to 255, the largest count a byte lane holds.
    for (const std::size_t blocks : {std::size_t{1}, std::size_t{3}, std::size_t{100}, std::size_t{255}}) {
        // The values hold kCountLanes bytes per block, drawn with wobble 30.
        const Bytes values = input.bytes(blocks * analysis::kCountLanes, 30);
        // Every group count from 1 to kThresholdGroups runs over the same values.
        for (int groups = 1; groups <= analysis::kThresholdGroups; ++groups) {
            const std::string where =
                "count_blocks " + std::to_string(blocks) + " blocks, " + std::to_string(groups) + " groups";
            ASSERT_TRUE(tables.call_and_compare(where, [&](const auto& dsp, std::uint8_t) {
                // Each lane's first entry starts at 1, so the check covers counting onto lanes
                // that already hold values.
                analysis::CountLanes lanes{};
                for (auto& lane : lanes)
                    lane[0] = 1;
                dsp.count_blocks(values.data(), blocks, thresholds, groups, lanes);
                return lanes;
            }));
        }
    }
}

}  // namespace kernel_check

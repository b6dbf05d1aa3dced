// The kernel check of the comb count.
#include "analysis/comb/dsp.h"
#include "tests/support/kernel_check.h"

namespace kernel_check {

TEST_P(KernelCheck, CombCount)
{
    const Tables<analysis::CombKernels> tables(isa());
    // Twelve rows: four of each plane; fields far apart or close.
    for_each_width({4, 60, 255}, [&](const RowCase& c) {
        const Bytes rows = input.bytes(c.bytes * 12, c.wobble);
        analysis::CombRows r{};
        for (std::size_t k = 0; k < 3; ++k) {
            r.p0[k] = rows.data() + c.bytes * (4 * k);
            r.q1[k] = rows.data() + c.bytes * (4 * k + 1);
            r.p2[k] = rows.data() + c.bytes * (4 * k + 2);
            r.q3[k] = rows.data() + c.bytes * (4 * k + 3);
        }
        for (const int threshold : {0, 16, 96, 768, 200000}) {
            ASSERT_TRUE(tables.call_and_compare(
                c.where("count_comb_row") + " threshold " + std::to_string(threshold),
                [&](const auto& dsp, std::uint8_t) { return dsp.count_comb_row(r, c.width, threshold); }));
        }
    });
}

}  // namespace kernel_check

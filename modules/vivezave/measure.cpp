/*
 * Counts comb pixels in a frame woven from two frames, and reduces five such counts to a
 * background comb level. The per-row counting goes through a function table: comb_dsp_init fills
 * it from the generic kernels, then lets the AVX2 and AVX-512 fills replace entries where the CPU
 * has them. measure_ill steps down the frame and sums that table's row counts over all three
 * planes.
 */
#include "modules/vivezave/measure.h"

#include <algorithm>

#include "modules/common.h"
#include "modules/vivezave/comb_dsp.h"
#include "modules/vivezave/comb_kernels.h"

namespace vivezave {

void comb_fill_generic(CombDsp& dsp)
{
    fill_from_kernels(dsp);
}

void comb_dsp_init(CombDsp& dsp, cpu::Isa isa)
{
    // The generic fill comes first so every entry has a kernel; AVX-512 runs after AVX2, so any
    // entry both set ends up with the AVX-512 version.
    comb_fill_generic(dsp);
#if defined(__x86_64__)
    if (cpu::includes(isa, cpu::Isa::avx2))
        comb_fill_avx2(dsp);
    if (cpu::includes(isa, cpu::Isa::avx512))
        comb_fill_avx512(dsp);
#else
    // The generic loop vectorises well for NEON.
    static_cast<void>(isa);
#endif
}

const CombDsp& comb_dsp()
{
    return cpu::table_for_active_isa<CombDsp, comb_dsp_init>();
}

int count_comb_row(const CombRows& rows, int width, int threshold)
{
    return comb_dsp().count_comb_row(rows, width, threshold);
}

int measure_ill(const Image444& p, const Image444& q, int noise)
{
    const int threshold = modules::comb_threshold(noise);
    const int w = p.width;
    const auto row = [w](const Image444& img, int plane, int y) {
        const std::uint8_t* base = plane == 0 ? img.y : (plane == 1 ? img.cb : img.cr);
        return base + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    };
    const CombDsp& dsp = comb_dsp();
    int count = 0;
    // A group needs rows y ... y+3, and groups start on even rows two apart, so they overlap by
    // two rows; with height 8 they start at 0, 2 and 4.
    for (int y = 0; y + 3 <= p.height - 1; y += 2) {
        CombRows rows{};
        for (int k = 0; k < 3; ++k) {
            rows.p0[k] = row(p, k, y);
            rows.q1[k] = row(q, k, y + 1);
            rows.p2[k] = row(p, k, y + 2);
            rows.q3[k] = row(q, k, y + 3);
        }
        count += dsp.count_comb_row(rows, w, threshold);
    }
    return count;
}

int group_base_ill(const std::array<int, 5>& ill)
{
    std::array<std::int64_t, 5> s{};
    std::copy(ill.begin(), ill.end(), s.begin());
    std::sort(s.begin(), s.end());
    // Example: sorted {10, 12, 14, 40, 50} gives 2 < 26, so (10+12+14)/3 = 12; {10, 12, 30, 32,
    // 50} gives 18 ≥ 2, so (10+12)/2 = 11. The 64-bit copy keeps the sums from overflowing.
    if (s[2] - s[1] < s[3] - s[2])
        return static_cast<int>((s[0] + s[1] + s[2]) / 3);
    return static_cast<int>((s[0] + s[1]) / 2);
}

}  // namespace vivezave

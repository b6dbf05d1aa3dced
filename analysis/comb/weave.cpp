/*
 * Maps noise to a comb threshold, counts a weave's comb pixels four rows at a time through the
 * active comb table, and finds five frames' background comb level.
 */
#include "analysis/comb/weave.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "analysis/comb/dsp.h"

namespace analysis {

int comb_threshold(int noise)
{
    constexpr long long kMaxSquares = 3LL * 255 * 255;
    // long long keeps 16 x noise exact: noise 10 gives 160; noise -5 gives -80, clamped to -1.
    return static_cast<int>(std::clamp(16LL * noise, -1LL, kMaxSquares));
}

int weave_comb(const Image444& top, const Image444& bottom, int noise, int row_step)
{
    const int threshold = comb_threshold(noise);
    const auto w = static_cast<std::size_t>(top.width);
    const auto row = [w](const Image444& img, std::size_t plane, int y) {
        const std::uint8_t* base = plane == 0 ? img.y : (plane == 1 ? img.cb : img.cr);
        return base + static_cast<std::size_t>(y) * w;
    };
    const CombDsp& dsp = comb_dsp();
    int count = 0;
    // Groups need rows y ... y+3: height 6, step 2 starts them at 0 and 2; heights below 4 give 0.
    for (int y = 0; y + 3 <= top.height - 1; y += row_step) {
        CombRows rows{};
        for (std::size_t k = 0; k < 3; ++k) {
            rows.p0[k] = row(top, k, y);
            rows.q1[k] = row(bottom, k, y + 1);
            rows.p2[k] = row(top, k, y + 2);
            rows.q3[k] = row(bottom, k, y + 3);
        }
        count += dsp.count_comb_row(rows, top.width, threshold);
    }
    return count;
}

int group_base_ill(const std::array<int, 5>& ill)
{
    std::array<std::int64_t, 5> s{};
    std::copy(ill.begin(), ill.end(), s.begin());
    std::sort(s.begin(), s.end());
    // Sorted 10, 12, 14, 40, 50: 2 < 26 gives (10+12+14)/3 = 12; ties take the lowest two.
    if (s[2] - s[1] < s[3] - s[2])
        return static_cast<int>((s[0] + s[1] + s[2]) / 3);
    return static_cast<int>((s[0] + s[1]) / 2);
}

}  // namespace analysis

#include "modules/vivezave/measure.h"

#include <algorithm>

#include "modules/common.h"

namespace vivezave {

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] int count_comb_row(const CombRows& rows, int width,
                                                                               int threshold)
{
    const std::uint8_t* __restrict p0y = rows.p0[0];
    const std::uint8_t* __restrict p0b = rows.p0[1];
    const std::uint8_t* __restrict p0r = rows.p0[2];
    const std::uint8_t* __restrict q1y = rows.q1[0];
    const std::uint8_t* __restrict q1b = rows.q1[1];
    const std::uint8_t* __restrict q1r = rows.q1[2];
    const std::uint8_t* __restrict p2y = rows.p2[0];
    const std::uint8_t* __restrict p2b = rows.p2[1];
    const std::uint8_t* __restrict p2r = rows.p2[2];
    const std::uint8_t* __restrict q3y = rows.q3[0];
    const std::uint8_t* __restrict q3b = rows.q3[1];
    const std::uint8_t* __restrict q3r = rows.q3[2];
    int count = 0;
    for (int x = 0; x < width; ++x) {
        const int ay = p0y[x] - q1y[x];
        const int ab = p0b[x] - q1b[x];
        const int ar = p0r[x] - q1r[x];
        const int by = p2y[x] - q1y[x];
        const int bb = p2b[x] - q1b[x];
        const int br = p2r[x] - q1r[x];
        const int cy = q3y[x] - p2y[x];
        const int cb = q3b[x] - p2b[x];
        const int cr = q3r[x] - p2r[x];
        const int a_dot_b = ay * by + ab * bb + ar * br;
        const int b_dot_c = by * cy + bb * cb + br * cr;
        const int aa = ay * ay + ab * ab + ar * ar;
        const int bsq = by * by + bb * bb + br * br;
        const int cc = cy * cy + cb * cb + cr * cr;
        count += (a_dot_b >= -3) & (b_dot_c <= 3) & (aa > threshold) & (bsq > threshold) & (cc > threshold);
    }
    return count;
}

int measure_ill(const Image444& p, const Image444& q, int noise)
{
    const int threshold = modules::comb_threshold(noise);
    const int w = p.width;
    const auto row = [w](const Image444& img, int plane, int y) {
        const std::uint8_t* base = plane == 0 ? img.y : (plane == 1 ? img.cb : img.cr);
        return base + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    };
    int count = 0;
    for (int y = 0; y + 3 <= p.height - 1; y += 2) {
        CombRows rows{};
        for (int k = 0; k < 3; ++k) {
            rows.p0[k] = row(p, k, y);
            rows.q1[k] = row(q, k, y + 1);
            rows.p2[k] = row(p, k, y + 2);
            rows.q3[k] = row(q, k, y + 3);
        }
        count += count_comb_row(rows, w, threshold);
    }
    return count;
}

int group_base_ill(const std::array<int, 5>& ill)
{
    std::array<std::int64_t, 5> s{};
    std::copy(ill.begin(), ill.end(), s.begin());
    std::sort(s.begin(), s.end());
    if (s[2] - s[1] < s[3] - s[2])
        return static_cast<int>((s[0] + s[1] + s[2]) / 3);
    return static_cast<int>((s[0] + s[1]) / 2);
}

}  // namespace vivezave

// The motion-adaptive rebuild of one missing row (mode 4), built once per
// instruction set like the other kernels of kernels.h, which includes it.
//
// A missing pixel is taken, in this order of trust:
// 1. from an opposite field the picture is held over: where the kept field
//    around the pixel equals the next frame's kept field, the drawing did
//    not change in between, and the opposite field in between is the
//    missing line itself (the same with the previous frame). Animation
//    holds drawings for two or three fields, and still areas pass as woven;
// 2. otherwise from the temporal average of the opposite fields before and
//    after, as far as the spatial interpolation lets it move: the
//    interpolation is clamped to that average, within the largest
//    disagreement of the temporal and spatial neighbours;
// 3. the spatial interpolation is a 4-tap cubic with a high-frequency term
//    from the opposite fields where the picture is detailed, and along the
//    edge on flat areas crossed by one outline.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "modules/rodizirer/dsp.h"

namespace rodizirer {

namespace {

namespace kernels {

// Reads column x + k of a row: directly inside the row, clamped to its
// ends near the borders.
template <bool kClamp>
inline int at(const std::uint8_t* row, int x, int k, int width)
{
    if constexpr (kClamp)
        return row[std::clamp(x + k, 0, width - 1)];
    else
        return row[x + k];
}

// Sum of absolute differences of rows p and q over columns x-1 ... x+1.
template <bool kClamp>
inline int window_difference(const std::uint8_t* p, const std::uint8_t* q, int x, int width)
{
    int sum = 0;
    for (int k = -1; k <= 1; ++k)
        sum += std::abs(at<kClamp>(p, x, k, width) - at<kClamp>(q, x, k, width));
    return sum;
}

// Interpolation weights, in 1/8192: the spatial cubic, and the cubic
// with the high-frequency term of the opposite fields.
inline constexpr int kSpatialNear = 5077;
inline constexpr int kSpatialFar = 981;
inline constexpr int kDetailNear = 4309;
inline constexpr int kDetailFar = 213;
inline constexpr int kHighCentre = 5570;
inline constexpr int kHighNear = 3801;
inline constexpr int kHighFar = 1016;

// Largest summed difference (over 2 rows x 3 columns) of the kept field
// with a neighbour's that still counts as a held picture.
inline constexpr int kHoldTolerance = 0;

template <bool kClamp>
inline int adaptive_pixel(const AdaptiveRows& r, int x, int width)
{
    const auto px = [&](const std::uint8_t* row, int k) { return at<kClamp>(row, x, k, width); };
    const int c = px(r.cur[1], 0);
    const int e = px(r.cur[2], 0);
    const int before = px(r.before[2], 0);
    const int after = px(r.after[2], 0);

    const bool held_after = r.have_next && window_difference<kClamp>(r.cur[1], r.next[0], x, width) +
                                window_difference<kClamp>(r.cur[2], r.next[1], x, width) <=
                            kHoldTolerance;
    const bool held_before = r.have_prev && window_difference<kClamp>(r.cur[1], r.prev[0], x, width) +
                                 window_difference<kClamp>(r.cur[2], r.prev[1], x, width) <=
                             kHoldTolerance;

    const int d = (before + after) >> 1;
    const int td0 = std::abs(before - after);
    const int td1 = (std::abs(px(r.prev[0], 0) - c) + std::abs(px(r.prev[1], 0) - e)) >> 1;
    const int td2 = (std::abs(px(r.next[0], 0) - c) + std::abs(px(r.next[1], 0) - e)) >> 1;
    const int temporal = std::max({td0 >> 1, td1, td2});

    const int above2 = (px(r.before[1], 0) + px(r.after[1], 0)) >> 1;
    const int below2 = (px(r.before[3], 0) + px(r.after[3], 0)) >> 1;
    const int b = above2 - c;
    const int f = below2 - e;
    const int dc = d - c;
    const int de = d - e;
    const int hi = std::max({de, dc, std::min(b, f)});
    const int lo = std::min({de, dc, std::max(b, f)});
    const int diff = std::max({temporal, lo, -hi});

    const int far = px(r.cur[0], 0) + px(r.cur[3], 0);
    int spatial = 0;
    if (std::abs(c - e) > td0) {
        const int high = kHighCentre * (before + after) -
                         kHighNear * (px(r.before[1], 0) + px(r.after[1], 0) + px(r.before[3], 0) + px(r.after[3], 0)) +
                         kHighFar * (px(r.before[0], 0) + px(r.after[0], 0) + px(r.before[4], 0) + px(r.after[4], 0));
        spatial = ((high >> 2) + kDetailNear * (c + e) - kDetailFar * far) >> 13;
    } else {
        spatial = (kSpatialNear * (c + e) - kSpatialFar * far) >> 13;
    }
    int value = std::clamp(spatial, d - diff, d + diff);
    if (temporal == 0)
        value = d;
    value = std::clamp(value, 0, 255);
    if (held_before)
        value = before;
    if (held_after)
        value = after;
    return value;
}

// Columns that read up to this far to each side are rebuilt without
// clamping.
inline constexpr int kAdaptiveReach = 1;

inline void adaptive_row(std::uint8_t* __restrict out, const AdaptiveRows& rows, int width)
{
    const int inner_end = width - kAdaptiveReach;
    int x = 0;
    for (; x < std::min(kAdaptiveReach, width); ++x)
        out[x] = static_cast<std::uint8_t>(adaptive_pixel<true>(rows, x, width));
    for (; x < inner_end; ++x)
        out[x] = static_cast<std::uint8_t>(adaptive_pixel<false>(rows, x, width));
    for (; x < width; ++x)
        out[x] = static_cast<std::uint8_t>(adaptive_pixel<true>(rows, x, width));
}

}  // namespace kernels

}  // namespace

}  // namespace rodizirer

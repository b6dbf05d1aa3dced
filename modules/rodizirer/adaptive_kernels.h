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

// Interpolation weights, in 1/8192: the spatial cubic, and the cubic
// with the high-frequency term of the opposite fields.
inline constexpr int kSpatialNear = 5077;
inline constexpr int kSpatialFar = 981;
inline constexpr int kDetailNear = 4309;
inline constexpr int kDetailFar = 213;
inline constexpr int kHighCentre = 5570;
inline constexpr int kHighNear = 3801;
inline constexpr int kHighFar = 1016;

// The temporal average of the opposite fields, moved towards the spatial
// interpolation as far as the temporal and spatial neighbours disagree.
template <bool kClamp>
inline int motion_adaptive_pixel(const AdaptiveRows& r, int x, int width)
{
    const auto px = [&](const std::uint8_t* row) { return at<kClamp>(row, x, 0, width); };
    const int c = px(r.cur[1]);
    const int e = px(r.cur[2]);
    const int before = px(r.before[2]);
    const int after = px(r.after[2]);

    const int d = (before + after) >> 1;
    const int td0 = std::abs(before - after);
    const int td1 = (std::abs(px(r.prev[0]) - c) + std::abs(px(r.prev[1]) - e)) >> 1;
    const int td2 = (std::abs(px(r.next[0]) - c) + std::abs(px(r.next[1]) - e)) >> 1;
    const int temporal = std::max(td0 >> 1, std::max(td1, td2));

    const int above2 = px(r.before[1]) + px(r.after[1]);
    const int below2 = px(r.before[3]) + px(r.after[3]);
    const int b = (above2 >> 1) - c;
    const int f = (below2 >> 1) - e;
    const int dc = d - c;
    const int de = d - e;
    const int hi = std::max(std::max(de, dc), std::min(b, f));
    const int lo = std::min(std::min(de, dc), std::max(b, f));
    const int diff = std::max(std::max(temporal, lo), -hi);

    const int far = px(r.cur[0]) + px(r.cur[3]);
    const int high = kHighCentre * (before + after) - kHighNear * (above2 + below2) +
                     kHighFar * (px(r.before[0]) + px(r.after[0]) + px(r.before[4]) + px(r.after[4]));
    const int detailed = ((high >> 2) + kDetailNear * (c + e) - kDetailFar * far) >> 13;
    // Where the opposite fields tell nothing finer, the cubic stays within
    // its two nearest rows: past them it only rings beside outlines.
    const int smooth = std::clamp((kSpatialNear * (c + e) - kSpatialFar * far) >> 13, std::min(c, e), std::max(c, e));
    const int spatial = std::abs(c - e) > td0 ? detailed : smooth;
    const int value = std::clamp(spatial, d - diff, d + diff);
    return std::clamp(temporal == 0 ? d : value, 0, 255);
}

// Whether the kept field is unchanged in the other frame around column x
// (rows y-1 and y+1, columns x-1 ... x+1).
template <bool kClamp>
inline bool held_against(const AdaptiveRows& r, const std::uint8_t* const* other, int x, int width)
{
    int changed = 0;
    for (int k = -1; k <= 1; ++k)
        changed |= (at<kClamp>(r.cur[1], x, k, width) ^ at<kClamp>(other[0], x, k, width)) |
                   (at<kClamp>(r.cur[2], x, k, width) ^ at<kClamp>(other[1], x, k, width));
    return changed == 0;
}

// A pixel: the held opposite field, else the motion-adaptive value.
template <bool kClamp>
inline int adaptive_pixel(const AdaptiveRows& r, int x, int width)
{
    // Both tests always run (no branch), so that the loop vectorises.
    const bool held_after = r.have_next & held_against<kClamp>(r, r.next, x, width);
    const bool held_before = r.have_prev & held_against<kClamp>(r, r.prev, x, width);
    const int moving = motion_adaptive_pixel<kClamp>(r, x, width);
    const int before = at<kClamp>(r.before[2], x, 0, width);
    const int after = at<kClamp>(r.after[2], x, 0, width);
    return held_after ? after : (held_before ? before : moving);
}

// Columns that read up to this far to each side are rebuilt without
// clamping.
inline constexpr int kAdaptiveReach = 4;

// Whether the kept field around columns first ... end-1 (one more column
// each side, within the row) equals `other`'s.
inline bool span_held(const AdaptiveRows& r, const std::uint8_t* const* other, int first, int end, int width)
{
    const int from = std::max(first - 1, 0);
    const int to = std::min(end + 1, width);
    int changed = 0;
    for (int x = from; x < to; ++x)
        changed |= (r.cur[1][x] ^ other[0][x]) | (r.cur[2][x] ^ other[1][x]);
    return changed == 0;
}

// Rebuilt columns are handled in spans: a span where the whole kept field
// is held against the next frame is the opposite field after it, byte for
// byte (held drawings and still areas); the rest is rebuilt pixel by pixel.
inline constexpr int kAdaptiveSpan = 64;

inline void adaptive_row(std::uint8_t* __restrict out, const AdaptiveRows& row_set, int width)
{
    // A copy of its own: the output can't alias it, so the row pointers
    // stay in registers and the pixel loop vectorises.
    const AdaptiveRows rows = row_set;
    for (int first = 0; first < width; first += kAdaptiveSpan) {
        const int end = std::min(first + kAdaptiveSpan, width);
        if (rows.have_next && span_held(rows, rows.next, first, end, width)) {
            std::copy(rows.after[2] + first, rows.after[2] + end, out + first);
            continue;
        }
        const int inner_first = std::max(first, kAdaptiveReach);
        const int inner_end = std::max(inner_first, std::min(end, width - kAdaptiveReach));
        for (int x = first; x < inner_first && x < end; ++x)
            out[x] = static_cast<std::uint8_t>(adaptive_pixel<true>(rows, x, width));
        for (int x = inner_first; x < inner_end; ++x)
            out[x] = static_cast<std::uint8_t>(adaptive_pixel<false>(rows, x, width));
        for (int x = std::max(inner_end, inner_first); x < end; ++x)
            out[x] = static_cast<std::uint8_t>(adaptive_pixel<true>(rows, x, width));
    }
}

}  // namespace kernels

}  // namespace

}  // namespace rodizirer

// The resampling kernels in plain C++: the generic reference, and the loops
// the compiler vectorises when a file built with wider vector flags includes
// this header. The unnamed namespace gives every including file its own
// copy, compiled with its own flags, so the linker can never pick a copy
// built for a wider instruction set in place of another.
#pragma once

#include <cstdint>
#include <cstring>

#include "image/resample/dsp.h"
#include "image/resample/rules.h"

namespace resample {

namespace {

// Rows handed to one kernel call never overlap the rows it writes, which
// lets the compiler vectorise without run-time alias checks.
using Row = std::uint8_t* __restrict;
using ConstRow = const std::uint8_t* __restrict;

// Column kernels work in place on vertical strips of this many columns,
// keeping the old values of rows they overwrite in small stack buffers.
constexpr int kStrip = 1024;

// Kernel arithmetic runs in 16-bit lanes.
using S = std::int16_t;

inline S sample(std::uint8_t v)
{
    return static_cast<S>(v);
}

inline std::uint8_t byte(S v)
{
    return static_cast<std::uint8_t>(v);
}

// Whether every sample of the row lies in lo ... hi.
inline bool all_within(ConstRow row, int n, std::uint8_t lo, std::uint8_t hi)
{
    std::uint8_t outside = 0;
    for (int x = 0; x < n; ++x)
        outside = static_cast<std::uint8_t>(outside | (row[x] < lo) | (row[x] > hi));
    return outside == 0;
}

// The vertical steps go through columns in chunks; a chunk whose centre
// samples lie far enough from 0 and 255 that no split can leave the byte
// range takes the plain sums, the others the full rules. Both give the
// same bytes there.
inline constexpr int kChunk = 64;

// The step d lies in -15 ... 16 (guarded differences of at most 63), so for
// centres in 16 ... 239 the even split is c + d and c - d.
inline constexpr std::uint8_t kEvenSplitLow = 16;
inline constexpr std::uint8_t kEvenSplitHigh = 239;

// Progressive vertical step: (row 2k, row 2k+1) from t[k-1], t[k], t[k+1];
// `Plain` when every centre lies in kEvenSplitLow ... kEvenSplitHigh.
template <bool Plain>
inline void progressive_pair_chunk(ConstRow prev, ConstRow cur, ConstRow next, int n, Row out0, Row out1)
{
    for (int x = 0; x < n; ++x) {
        const S c = sample(cur[x]);
        const S d = tdiv<S>(static_cast<S>(guard(sample(prev[x]), c) - guard(sample(next[x]), c) + 4), 8);
        const S first = Plain ? static_cast<S>(c + d) : split_even_first(c, d);
        out0[x] = byte(first);
        out1[x] = byte(static_cast<S>(2 * c - first));
    }
}

template <class Steps>
inline void progressive_pair(ConstRow prev, ConstRow cur, ConstRow next, int n, Row out0, Row out1)
{
    for (int x = 0; x < n; x += kChunk) {
        const int m = min_of(kChunk, n - x);
        if (all_within(cur + x, m, kEvenSplitLow, kEvenSplitHigh))
            Steps::progressive_plain(prev + x, cur + x, next + x, m, out0 + x, out1 + x);
        else
            progressive_pair_chunk<false>(prev + x, cur + x, next + x, m, out0 + x, out1 + x);
    }
}

// The steps lie in -7 ... 8, so for centres in 24 ... 231 the 3:1 split is
// x + d and x - 3d.
inline constexpr std::uint8_t kThirdSplitLow = 24;
inline constexpr std::uint8_t kThirdSplitHigh = 231;

// Interlaced vertical step: rows 4k..4k+3 from the field samples T and B of
// groups k-1, k, k+1. The nearer row of each field gets the small
// correction. `Plain` when every centre lies in kThirdSplitLow ...
// kThirdSplitHigh.
template <bool Plain>
inline void interlaced_group_chunk(ConstRow tp, ConstRow tc, ConstRow tn, ConstRow bp, ConstRow bc, ConstRow bn,
                                   int n, Row r0, Row r1, Row r2, Row r3)
{
    for (int x = 0; x < n; ++x) {
        const S t = sample(tc[x]);
        const S d = tdiv<S>(static_cast<S>(guard(sample(tp[x]), t) - guard(sample(tn[x]), t) + 8), 16);
        const S t_near = Plain ? static_cast<S>(t + d) : split_3_1_near(t, d);
        const S b = sample(bc[x]);
        const S e = tdiv<S>(static_cast<S>(guard(sample(bn[x]), b) - guard(sample(bp[x]), b) + 8), 16);
        const S b_near = Plain ? static_cast<S>(b + e) : split_3_1_near(b, e);
        r0[x] = byte(t_near);
        r2[x] = byte(static_cast<S>(4 * t - 3 * t_near));
        r3[x] = byte(b_near);
        r1[x] = byte(static_cast<S>(4 * b - 3 * b_near));
    }
}

template <class Steps>
inline void interlaced_group(ConstRow tp, ConstRow tc, ConstRow tn, ConstRow bp, ConstRow bc, ConstRow bn, int n,
                             Row r0, Row r1, Row r2, Row r3)
{
    for (int x = 0; x < n; x += kChunk) {
        const int m = min_of(kChunk, n - x);
        if (all_within(tc + x, m, kThirdSplitLow, kThirdSplitHigh) &&
            all_within(bc + x, m, kThirdSplitLow, kThirdSplitHigh))
            Steps::interlaced_plain(tp + x, tc + x, tn + x, bp + x, bc + x, bn + x, m, r0 + x, r1 + x, r2 + x,
                                    r3 + x);
        else
            interlaced_group_chunk<false>(tp + x, tc + x, tn + x, bp + x, bc + x, bn + x, m, r0 + x, r1 + x,
                                          r2 + x, r3 + x);
    }
}

// The vertical steps of chunks whose centres need no split rules, as the
// loops above write them. A file for an instruction set may hand the column
// kernels steps of its own (their `Steps` parameter).
struct PortableSteps {
    static void progressive_plain(ConstRow prev, ConstRow cur, ConstRow next, int n, Row out0, Row out1)
    {
        progressive_pair_chunk<true>(prev, cur, next, n, out0, out1);
    }
    static void interlaced_plain(ConstRow tp, ConstRow tc, ConstRow tn, ConstRow bp, ConstRow bc, ConstRow bn, int n,
                                 Row r0, Row r1, Row r2, Row r3)
    {
        interlaced_group_chunk<true>(tp, tc, tn, bp, bc, bn, n, r0, r1, r2, r3);
    }
};

// Field samples of a progressive-sited plane: the average of two rows.
inline void average_rows(ConstRow a, ConstRow b, int n, Row out)
{
    for (int x = 0; x < n; ++x)
        out[x] = byte(static_cast<S>((sample(a[x]) + sample(b[x]) + 1) >> 1));
}

// Field samples of an interlaced-sited plane: (3 near + far) / 4.
inline void weigh_rows(ConstRow near, ConstRow far, int n, Row out)
{
    for (int x = 0; x < n; ++x)
        out[x] = byte(static_cast<S>((3 * sample(near[x]) + sample(far[x]) + 2) >> 2));
}

inline void swap_rows(Row& a, Row& b)
{
    const Row t = a;
    a = b;
    b = t;
}

inline std::uint8_t* row_at(std::uint8_t* plane, int width, int row)
{
    return plane + static_cast<long>(row) * width;
}

// The kernels, named as the public operations they stand behind.
namespace kernels {

inline void upsample_row_mpeg1(const std::uint8_t* __restrict src, int n, std::uint8_t* __restrict dst)
{
    auto pair = [&](int i, S a, S b, S c) {
        const S first = split_even_first(b, tdiv<S>(static_cast<S>(guard(a, b) - guard(c, b) + 4), 8));
        dst[2 * i] = byte(first);
        dst[2 * i + 1] = byte(static_cast<S>(2 * b - first));
    };
    pair(0, sample(src[0]), sample(src[0]), sample(src[1]));
    for (int i = 1; i < n - 1; ++i)
        pair(i, sample(src[i - 1]), sample(src[i]), sample(src[i + 1]));
    pair(n - 1, sample(src[n - 2]), sample(src[n - 1]), sample(src[n - 1]));
}

inline void upsample_row_mpeg2(const std::uint8_t* __restrict src, int n, std::uint8_t* __restrict dst)
{
    // The (-1, 9, 9, -1)/16 half-sample filter written as a correction to b.
    auto pair = [&](int i, S l, S b, S m, S q) {
        l = guard(l, b);
        m = guard(m, b);
        q = guard(q, m);
        dst[2 * i] = byte(b);
        dst[2 * i + 1] =
            byte(clamp255(static_cast<S>(b + tdiv<S>(static_cast<S>(9 * m - 7 * b - l - q + 8), 16))));
    };
    const S last = sample(src[n - 1]);
    pair(0, sample(src[0]), sample(src[0]), sample(src[1]), sample(src[2]));
    for (int i = 1; i < n - 2; ++i)
        pair(i, sample(src[i - 1]), sample(src[i]), sample(src[i + 1]), sample(src[i + 2]));
    pair(n - 2, sample(src[n - 3]), sample(src[n - 2]), last, last);
    pair(n - 1, sample(src[n - 2]), last, last, last);
}

template <class Steps = PortableSteps>
inline void upsample_columns_progressive(std::uint8_t* plane, int width, int height)
{
    const int rows = height / 2;
    std::uint8_t saved[2][kStrip];
    for (int x0 = 0; x0 < width; x0 += kStrip) {
        const int n = min_of(kStrip, width - x0);
        Row prev = saved[0];
        Row cur = saved[1];
        std::memcpy(prev, row_at(plane, width, 0) + x0, static_cast<std::size_t>(n));
        for (int k = 0; k < rows; ++k) {
            Row even = row_at(plane, width, 2 * k) + x0;
            std::memcpy(cur, even, static_cast<std::size_t>(n));
            ConstRow next = k + 1 < rows ? row_at(plane, width, 2 * k + 2) + x0 : cur;
            progressive_pair<Steps>(prev, cur, next, n, even, even + width);
            swap_rows(prev, cur);
        }
    }
}

template <class Steps = PortableSteps>
inline void upsample_columns_interlaced(std::uint8_t* plane, int width, int height)
{
    const int groups = height / 4;
    std::uint8_t saved[4][kStrip];
    for (int x0 = 0; x0 < width; x0 += kStrip) {
        const int n = min_of(kStrip, width - x0);
        Row tp = saved[0];
        Row bp = saved[1];
        Row tc = saved[2];
        Row bc = saved[3];
        std::memcpy(tp, row_at(plane, width, 0) + x0, static_cast<std::size_t>(n));
        std::memcpy(bp, row_at(plane, width, 2) + x0, static_cast<std::size_t>(n));
        for (int k = 0; k < groups; ++k) {
            Row r0 = row_at(plane, width, 4 * k) + x0;
            std::memcpy(tc, r0, static_cast<std::size_t>(n));
            std::memcpy(bc, r0 + 2 * width, static_cast<std::size_t>(n));
            const bool last = k + 1 == groups;
            ConstRow tn = last ? tc : r0 + 4 * width;
            ConstRow bn = last ? bc : r0 + 6 * width;
            interlaced_group<Steps>(tp, tc, tn, bp, bc, bn, n, r0, r0 + width, r0 + 2 * width, r0 + 3 * width);
            swap_rows(tp, tc);
            swap_rows(bp, bc);
        }
    }
}

template <class Steps = PortableSteps>
inline void columns_to_progressive(std::uint8_t* plane, int width, int height)
{
    // Rebuild the field samples T[k], B[k] with the interlaced downsampling
    // weights, then spread the sequence T0, B0, T1, B1, ... progressively.
    const int groups = height / 4;
    std::uint8_t fields[4][kStrip];
    for (int x0 = 0; x0 < width; x0 += kStrip) {
        const int n = min_of(kStrip, width - x0);
        Row prev_b = fields[0];
        Row t = fields[1];
        Row b = fields[2];
        Row next_t = fields[3];
        Row r0 = row_at(plane, width, 0) + x0;
        weigh_rows(r0, r0 + 2 * width, n, t);
        weigh_rows(r0 + 3 * width, r0 + width, n, b);
        std::memcpy(prev_b, t, static_cast<std::size_t>(n));
        for (int k = 0; k < groups; ++k) {
            r0 = row_at(plane, width, 4 * k) + x0;
            const bool last = k + 1 == groups;
            if (!last)
                weigh_rows(r0 + 4 * width, r0 + 6 * width, n, next_t);
            ConstRow after_b = last ? b : next_t;
            progressive_pair<Steps>(prev_b, t, b, n, r0, r0 + width);
            progressive_pair<Steps>(t, b, after_b, n, r0 + 2 * width, r0 + 3 * width);
            if (last)
                break;
            // Next group's B comes from rows not yet overwritten.
            swap_rows(prev_b, b);
            swap_rows(t, next_t);
            weigh_rows(r0 + 7 * width, r0 + 5 * width, n, b);
        }
    }
}

template <class Steps = PortableSteps>
inline void columns_to_interlaced(std::uint8_t* plane, int width, int height)
{
    // Rebuild the progressive samples P[j] (T[k] = P[2k], B[k] = P[2k+1]),
    // then spread them with the interlaced upsampler.
    const int groups = height / 4;
    std::uint8_t fields[6][kStrip];
    for (int x0 = 0; x0 < width; x0 += kStrip) {
        const int n = min_of(kStrip, width - x0);
        Row tp = fields[0];
        Row bp = fields[1];
        Row tc = fields[2];
        Row bc = fields[3];
        Row tn = fields[4];
        Row bn = fields[5];
        Row r0 = row_at(plane, width, 0) + x0;
        average_rows(r0, r0 + width, n, tc);
        average_rows(r0 + 2 * width, r0 + 3 * width, n, bc);
        std::memcpy(tp, tc, static_cast<std::size_t>(n));
        std::memcpy(bp, bc, static_cast<std::size_t>(n));
        for (int k = 0; k < groups; ++k) {
            r0 = row_at(plane, width, 4 * k) + x0;
            const bool last = k + 1 == groups;
            if (!last) {
                average_rows(r0 + 4 * width, r0 + 5 * width, n, tn);
                average_rows(r0 + 6 * width, r0 + 7 * width, n, bn);
            }
            interlaced_group<Steps>(tp, tc, last ? tc : tn, bp, bc, last ? bc : bn, n, r0, r0 + width,
                                    r0 + 2 * width, r0 + 3 * width);
            swap_rows(tp, tc);
            swap_rows(bp, bc);
            swap_rows(tc, tn);
            swap_rows(bc, bn);
        }
    }
}

inline void downsample_plane_mpeg1(const std::uint8_t* __restrict src, int width, int height, std::uint8_t* __restrict dst)
{
    const int cw = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        ConstRow a = src + static_cast<long>(2 * k) * width;
        ConstRow b = a + width;
        Row out = dst + static_cast<long>(k) * cw;
        for (int i = 0; i < cw; ++i)
            out[i] = byte(static_cast<S>((sample(a[2 * i]) + sample(a[2 * i + 1]) + sample(b[2 * i]) + sample(b[2 * i + 1]) + 2) >> 2));
    }
}

inline void downsample_fields_mpeg1(const std::uint8_t* __restrict src, int width, int height, std::uint8_t* __restrict dst)
{
    const int cw = width / 2;
    for (int k = 0; k < height / 4; ++k) {
        ConstRow r0 = src + static_cast<long>(4 * k) * width;
        ConstRow r1 = r0 + width;
        ConstRow r2 = r1 + width;
        ConstRow r3 = r2 + width;
        Row top = dst + static_cast<long>(2 * k) * cw;
        Row bottom = top + cw;
        for (int i = 0; i < cw; ++i) {
            const int x = 2 * i;
            top[i] = byte(static_cast<S>(
                (3 * (sample(r0[x]) + sample(r0[x + 1])) + sample(r2[x]) + sample(r2[x + 1]) + 4) >> 3));
            bottom[i] = byte(static_cast<S>(
                (sample(r1[x]) + sample(r1[x + 1]) + 3 * (sample(r3[x]) + sample(r3[x + 1])) + 4) >> 3));
        }
    }
}

inline void downsample_plane_mpeg2(const std::uint8_t* __restrict src, int width, int height, std::uint8_t* __restrict dst)
{
    const int cw = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        ConstRow a = src + static_cast<long>(2 * k) * width;
        ConstRow b = a + width;
        Row out = dst + static_cast<long>(k) * cw;
        for (int i = 0; i < cw; ++i)
            out[i] = byte(static_cast<S>((sample(a[2 * i]) + sample(b[2 * i]) + 1) >> 1));
    }
}

inline void downsample_fields_mpeg2(const std::uint8_t* __restrict src, int width, int height, std::uint8_t* __restrict dst)
{
    const int cw = width / 2;
    for (int k = 0; k < height / 4; ++k) {
        ConstRow r0 = src + static_cast<long>(4 * k) * width;
        ConstRow r1 = r0 + width;
        ConstRow r2 = r1 + width;
        ConstRow r3 = r2 + width;
        Row top = dst + static_cast<long>(2 * k) * cw;
        Row bottom = top + cw;
        for (int i = 0; i < cw; ++i) {
            const int x = 2 * i;
            top[i] = byte(static_cast<S>((3 * sample(r0[x]) + sample(r2[x]) + 2) >> 2));
            bottom[i] = byte(static_cast<S>((sample(r1[x]) + 3 * sample(r3[x]) + 2) >> 2));
        }
    }
}

}  // namespace kernels

// A table of this file's copies of the kernels, the column kernels with the
// given plain steps.
template <class Steps = PortableSteps>
ResampleDsp compiled_kernels()
{
    return {
        .upsample_row_mpeg1 = kernels::upsample_row_mpeg1,
        .upsample_row_mpeg2 = kernels::upsample_row_mpeg2,
        .upsample_columns_progressive = kernels::upsample_columns_progressive<Steps>,
        .upsample_columns_interlaced = kernels::upsample_columns_interlaced<Steps>,
        .columns_to_progressive = kernels::columns_to_progressive<Steps>,
        .columns_to_interlaced = kernels::columns_to_interlaced<Steps>,
        .downsample_plane_mpeg1 = kernels::downsample_plane_mpeg1,
        .downsample_fields_mpeg1 = kernels::downsample_fields_mpeg1,
        .downsample_plane_mpeg2 = kernels::downsample_plane_mpeg2,
        .downsample_fields_mpeg2 = kernels::downsample_fields_mpeg2,
    };
}

}  // namespace

}  // namespace resample

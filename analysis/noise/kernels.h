// The noise detection's kernels in plain C++: the generic reference, and the
// loops the compiler vectorises when a file built with wider vector flags
// includes this header. The unnamed namespace gives every including file
// its own copy, compiled with its own flags, so the linker can never pick a
// copy built for a wider instruction set in place of another. Only builtins
// and local helpers are used here, for the same reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/noise/count.h"
#include "analysis/noise/dsp.h"

namespace analysis {

namespace {

namespace kernels {

// floor(sqrt(v / 3)) in floats, with no integer division: v is exact in a
// float, and the float nearest 1/3 lies above it, so a v that is 3 x m
// gives m or a hair above, never below. Otherwise v / 3 lies at least 1/3
// from an integer, far beyond the rounding of the product. The rounded root
// of a value below (k + 1)^2 then stays below k + 1, since the root is at
// least 1/512 from it and floats near 256 are 1/32768 apart, so truncation
// gives the exact integer root. (A test checks every v.)
inline std::uint8_t root_of_third(int v)
{
    constexpr float kThird = 1.0F / 3.0F;
    return static_cast<std::uint8_t>(static_cast<int>(__builtin_sqrtf(static_cast<float>(v) * kThird)));
}

// Brightness b = floor(sqrt((Y^2 + (2Cr-256)^2 + (2Cb-256)^2) / 3)).
inline void brightness(const std::uint8_t* __restrict y, const std::uint8_t* __restrict cb,
                       const std::uint8_t* __restrict cr, std::size_t n, std::uint8_t* __restrict out)
{
    for (std::size_t i = 0; i < n; ++i) {
        const int luma = y[i];
        const int red = 2 * cr[i] - 256;
        const int blue = 2 * cb[i] - 256;
        out[i] = root_of_third(luma * luma + red * red + blue * blue);
    }
}

// `out` may be `values` itself.
inline void bright_class(const std::uint8_t* values, std::size_t n, int threshold, std::uint8_t* out)
{
    const auto limit = static_cast<std::uint8_t>(threshold);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(values[i] > limit ? 1 : 0);
}

template <std::size_t Used>
inline void count_blocks_of(const std::uint8_t* __restrict values, std::size_t blocks, const Thresholds& thresholds,
                            CountLanes& pending)
{
    // Fresh local lanes, which the compiler keeps in registers.
    std::uint8_t limits[Used];
    for (std::size_t t = 0; t < Used; ++t)
        limits[t] = thresholds.data()[t];
    std::uint8_t lanes[Used][kCountLanes] = {};
    for (std::size_t b = 0; b < blocks; ++b, values += kCountLanes)
        // Unrolled, so that the block loop stays outermost.
#pragma GCC unroll 16
        for (std::size_t t = 0; t < Used; ++t)
            for (std::size_t l = 0; l < kCountLanes; ++l)
                lanes[t][l] = static_cast<std::uint8_t>(lanes[t][l] + (values[l] <= limits[t]));
    std::uint8_t* counts = pending.data()->data();
    for (std::size_t t = 0; t < Used; ++t)
        for (std::size_t l = 0; l < kCountLanes; ++l)
            counts[t * kCountLanes + l] = static_cast<std::uint8_t>(counts[t * kCountLanes + l] + lanes[t][l]);
}

inline void count_blocks(const std::uint8_t* values, std::size_t blocks, const Thresholds& thresholds, int groups,
                         CountLanes& pending)
{
    switch (groups) {
    case 1: count_blocks_of<kThresholdGroup>(values, blocks, thresholds, pending); break;
    case 2: count_blocks_of<2 * kThresholdGroup>(values, blocks, thresholds, pending); break;
    case 3: count_blocks_of<3 * kThresholdGroup>(values, blocks, thresholds, pending); break;
    default: count_blocks_of<kThresholds>(values, blocks, thresholds, pending); break;
    }
}

// Keeps a 1 only where its neighbours in `original` (those that exist) are 1.
inline void erode_row(std::uint8_t* __restrict row, const std::uint8_t* __restrict original, int width)
{
    if (width == 1) {
        row[0] = original[0];
        return;
    }
    row[0] = original[0] & original[1];
    for (int x = 1; x < width - 1; ++x)
        row[x] = original[x - 1] & original[x] & original[x + 1];
    row[width - 1] = original[width - 2] & original[width - 1];
}

// The column rule between a row and the one above it: `previous` holds the
// row above as it was before the column rule changed it, and takes this
// row's value before the change.
inline void erode_columns(std::uint8_t* __restrict above, std::uint8_t* __restrict row,
                          std::uint8_t* __restrict previous, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint8_t original = row[x];
        above[x] &= original;
        row[x] = original & previous[x];
        previous[x] = original;
    }
}

// Pairs x - 2 and x for x = 2 ... count + 1; out[i] for pair i.
template <int Count>
inline void pair_difference_run(const std::uint8_t* __restrict p, const std::uint8_t* __restrict m,
                                std::uint8_t* __restrict out)
{
    for (int i = 0; i < Count; ++i) {
        const std::uint8_t a = p[i + 2];
        const std::uint8_t b = p[i];
        const std::uint8_t high = a > b ? a : b;
        const std::uint8_t low = a > b ? b : a;
        const auto d = static_cast<std::uint8_t>(high - low);
        out[i] = m[i + 1] != 0 ? d : kUncountedPair;
    }
}

inline void pair_differences(const std::uint8_t* __restrict p, const std::uint8_t* __restrict m, int width,
                             std::uint8_t* __restrict out)
{
    // Runs of 64 have no loop tail to vectorise; the last run overlaps the
    // one before it rather than leaving a tail of single pairs.
    constexpr int kRun = 64;
    const int pairs = width - 2;
    if (pairs < kRun) {
        for (int i = 0; i < pairs; ++i)
            pair_difference_run<1>(p + i, m + i, out + i);
        return;
    }
    for (int i = 0; i + kRun <= pairs; i += kRun)
        pair_difference_run<kRun>(p + i, m + i, out + i);
    if (pairs % kRun != 0)
        pair_difference_run<kRun>(p + pairs - kRun, m + pairs - kRun, out + pairs - kRun);
}

// At most 2^23 pixels, so that 255 x width fits 32 bits.
inline RowTotals row_totals(const std::uint8_t* __restrict m, const std::uint8_t* __restrict y, int width)
{
    std::int32_t masked = 0;
    std::int32_t luma = 0;
    for (int x = 0; x < width; ++x) {
        masked += m[x];
        luma += static_cast<std::uint8_t>(y[x] & -m[x]);  // mask bytes are 0 or 1
    }
    return {masked, luma};
}

}  // namespace kernels

}  // namespace

}  // namespace analysis

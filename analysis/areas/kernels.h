// The combed-area kernels in plain C++: the generic reference, and the loops
// the compiler vectorises when a file built with wider vector flags includes
// this header. The unnamed namespace gives every including file its own
// copy, compiled with its own flags.
#pragma once

#include <cstdint>

#include "analysis/areas/dsp.h"

namespace analysis {

namespace {

namespace kernels {

// One pair: the middle row m against the rows a and b around it. A pixel is
// combed when m lies beyond both (the dot product of the two differences is
// above `product_floor`) by more than the threshold each. Both rows of the
// pair get the mark or the cleared value.
inline int mark_pair_row(
    const PlaneRows& a, const PlaneRows& m, const PlaneRows& b, int width, int threshold, int product_floor,
    std::uint8_t* __restrict y0, std::uint8_t* __restrict cb0, std::uint8_t* __restrict cr0,
    std::uint8_t* __restrict y1, std::uint8_t* __restrict cb1, std::uint8_t* __restrict cr1)
{
    const std::uint8_t* __restrict ay = a.p[0];
    const std::uint8_t* __restrict ab = a.p[1];
    const std::uint8_t* __restrict ar = a.p[2];
    const std::uint8_t* __restrict my = m.p[0];
    const std::uint8_t* __restrict mb = m.p[1];
    const std::uint8_t* __restrict mr = m.p[2];
    const std::uint8_t* __restrict by = b.p[0];
    const std::uint8_t* __restrict bb = b.p[1];
    const std::uint8_t* __restrict br = b.p[2];
    int count = 0;
    for (int x = 0; x < width; ++x) {
        const int day = ay[x] - my[x];
        const int dab = ab[x] - mb[x];
        const int dar = ar[x] - mr[x];
        const int dby = by[x] - my[x];
        const int dbb = bb[x] - mb[x];
        const int dbr = br[x] - mr[x];
        const int product = day * dby + dab * dbb + dar * dbr;
        const int da = day * day + dab * dab + dar * dar;
        const int db = dby * dby + dbb * dbb + dbr * dbr;
        const int marked = (product > product_floor) & (da > threshold) & (db > threshold);
        const auto luma = static_cast<std::uint8_t>(marked * 255);
        const auto chroma = static_cast<std::uint8_t>(marked * 128);
        y0[x] = luma;
        y1[x] = luma;
        cb0[x] = chroma;
        cb1[x] = chroma;
        cr0[x] = chroma;
        cr1[x] = chroma;
        count += 2 * marked;
    }
    return count;
}

inline bool any_marked(const std::uint8_t* row, int width)
{
    std::uint8_t seen = 0;
    for (int x = 0; x < width; ++x)
        seen |= row[x];
    return seen != 0;
}

// Marks are few and gather where things move: the motion test and the
// rebuild skip chunks of a row that hold none.
inline constexpr int kChunk = 64;

// Columns first ... first+n-1 of still_pair_row, with the deviation
// compared as v < 27 x motion (v / 27 < motion for v >= 0).
inline int still_pair_chunk(const PlaneRows* lines, int first, int n, int limit, std::uint8_t* __restrict y0,
                            std::uint8_t* __restrict cb0, std::uint8_t* __restrict cr0, std::uint8_t* __restrict y1,
                            std::uint8_t* __restrict cb1, std::uint8_t* __restrict cr1)
{
    int removed = 0;
    for (int x = first; x < first + n; ++x) {
        int v = 0;
        for (int line = 0; line < 3; ++line) {
            for (int plane = 0; plane < 3; ++plane) {
                const int s0 = lines[line * 3].p[plane][x];
                const int s1 = lines[line * 3 + 1].p[plane][x];
                const int s2 = lines[line * 3 + 2].p[plane][x];
                const int avg = (s0 + s1 + s2) / 3;
                v += (s0 - avg) * (s0 - avg) + (s1 - avg) * (s1 - avg) + (s2 - avg) * (s2 - avg);
            }
        }
        const int still = (y0[x] != 0) & (v < limit);
        const auto keep = static_cast<std::uint8_t>(still ? 0 : 0xff);
        y0[x] &= keep;
        y1[x] &= keep;
        cb0[x] &= keep;
        cb1[x] &= keep;
        cr0[x] &= keep;
        cr1[x] &= keep;
        removed += 2 * still;
    }
    return removed;
}

// Mean squared deviation over 27 samples (three lines, three planes, three
// frames) at every marked column, below `motion`: clears the pair's marks
// there.
inline int still_pair_row(const PlaneRows* lines, int width, int motion, std::uint8_t* y0, std::uint8_t* cb0,
                          std::uint8_t* cr0, std::uint8_t* y1, std::uint8_t* cb1, std::uint8_t* cr1)
{
    // v is at most 27 x 255^2, so motions beyond 255^2 + 1 all clear every
    // mark; the limit then fits an int.
    constexpr int kMaxMotion = 255 * 255 + 1;
    const int limit = motion <= 0 ? 0 : 27 * (motion < kMaxMotion ? motion : kMaxMotion);
    int removed = 0;
    for (int x = 0; x < width; x += kChunk) {
        const int n = width - x < kChunk ? width - x : kChunk;
        if (any_marked(y0 + x, n))
            removed += still_pair_chunk(lines, x, n, limit, y0, cb0, cr0, y1, cb1, cr1);
    }
    return removed;
}

// The rows from column x on.
inline PlaneRows shifted(const PlaneRows& rows, int x)
{
    return {{rows.p[0] + x, rows.p[1] + x, rows.p[2] + x}};
}

}  // namespace kernels

}  // namespace

}  // namespace analysis

// The comb count in plain C++: the generic reference, and the loop the
// compiler vectorises when a file built with wider vector flags includes
// this header. The unnamed namespace gives every including file its own
// copy, compiled with its own flags.
#pragma once

#include <cstdint>

#include "analysis/comb/dsp.h"

namespace analysis {

namespace {

namespace kernels {

inline int count_comb_row(const CombRows& rows, int width, int threshold)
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

// The rows from column x on.
inline CombRows shifted(const CombRows& rows, int x)
{
    CombRows rest{};
    for (std::size_t k = 0; k < 3; ++k) {
        rest.p0[k] = rows.p0[k] + x;
        rest.q1[k] = rows.q1[k] + x;
        rest.p2[k] = rows.p2[k] + x;
        rest.q3[k] = rows.q3[k] + x;
    }
    return rest;
}

}  // namespace kernels

}  // namespace

}  // namespace analysis

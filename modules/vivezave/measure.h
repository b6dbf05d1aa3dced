// The two integer measures every inverse telecine decision rests on.
#pragma once

#include <array>
#include <cstdint>

#include "image/image.h"

namespace vivezave {

// Comb pixels of the frame whose even rows are P's and odd rows are Q's:
// positions where, over four rows, the middle rows lie on the same side of
// their neighbours and every step exceeds the noise (all three planes).
// With P == Q it measures one frame.
int measure_ill(const Image444& p, const Image444& q, int noise);

// One row group of measure_ill: rows y (P), y+1 (Q), y+2 (P), y+3 (Q) of
// each plane, given as row pointers; `threshold` is 16 x noise clamped to
// the range of the squared sums.
struct CombRows {
    std::array<const std::uint8_t*, 3> p0;
    std::array<const std::uint8_t*, 3> q1;
    std::array<const std::uint8_t*, 3> p2;
    std::array<const std::uint8_t*, 3> q3;
};
int count_comb_row(const CombRows& rows, int width, int threshold);

// Background comb level of five ill values: the mean of the lowest two, or
// of the lowest three when the middle one lies closer to them than to the
// fourth.
int group_base_ill(const std::array<int, 5>& ill);

}  // namespace vivezave

// Combed areas: the combed line pairs of a frame are marked into an image
// of marks (white: Y 255, Cb 128, Cr 128; unmarked: 0, 0, 0), pairs that
// do not move across three frames are unmarked, and the marks can be
// widened sideways.
#pragma once

#include <array>
#include <cstdint>

#include "image/image.h"

namespace analysis {

// Marks every combed pair of `cur` into `marks`; returns the marked pixels
// (two per pair). `noise` sets the threshold 16 x noise.
int mark_interlaced(Image444& marks, const Image444& cur, int noise);

// Marks the whole frame; returns width x height.
int mark_all(Image444& marks);

// Unmarks pairs whose mean squared deviation over the three frames, three
// lines and three planes is below `motion`; returns the new count.
int test_motion(Image444& marks, const std::array<const Image444*, 3>& ring, int motion, int mark_count);

// Widens every marked run of each row by `amount` pixels at each end that is
// not the row's edge.
void grow_marks(Image444& marks, int amount);

// Whether any pixel of the row is marked (non-zero).
bool any_marked(const std::uint8_t* row, int width);

}  // namespace analysis

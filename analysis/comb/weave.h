// Comb counts of frames and of weaves of two frames' fields: the measure the
// inverse telecine decides by and the probe judges a clip by.
#pragma once

#include <array>

#include "image/image.h"

namespace analysis {

// The comb count compares sums of three squared 8-bit differences
// (0 ... 3 x 255^2) with 16 x noise: limited to -1 ... 3 x 255^2 the
// threshold fits an int and every comparison keeps its exact result.
int comb_threshold(int noise);

// Row groups start every this many rows when all of a frame is measured.
inline constexpr int kEveryRowGroup = 2;

// Comb pixels of the frame whose even rows are `top`'s and odd rows are
// `bottom`'s: positions where, over four rows, the middle rows lie on the
// same side of their neighbours and every step exceeds the noise (all
// three planes). With top == bottom it measures one frame. Row groups
// start at rows 0, row_step, 2 x row_step, ... (an even step); larger steps
// sample the frame.
int weave_comb(const Image444& top, const Image444& bottom, int noise, int row_step = kEveryRowGroup);

// Background comb level of the comb counts of five consecutive frames: the
// mean of the lowest two, or of the lowest three when the middle one lies
// closer to them than to the fourth.
int group_base_ill(const std::array<int, 5>& ill);

}  // namespace analysis

// How well two fields fit together: the luma frame woven from the top field
// of one image and the bottom field of another, compared line by line.
#pragma once

#include <cstdint>

#include "image/image.h"

namespace vivezave {

// Sum over the bottom-field rows y = 1, 3, ..., height-3 of the woven frame
// of |2 B(y) - T(y-1) - T(y+1)| (luma): how far each bottom row lies from
// the mean of the top rows around it. Fields of one picture fit closely;
// fields of different pictures add the motion between them.
std::int64_t weave_error(const Image444& top, const Image444& bottom);

// One row of it.
std::int64_t weave_error_row(const std::uint8_t* above, const std::uint8_t* own, const std::uint8_t* below, int width);

}  // namespace vivezave

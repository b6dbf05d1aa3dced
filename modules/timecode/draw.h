// The pixel kernel of the timecode filter.
#pragma once

#include <cstdint>

#include "image/image.h"

namespace timecode {

// Draws `number` right-aligned in the 80x8 box whose top-left corner is
// (x, y), without leading zeros: white ink (Y 255), then a black shadow one
// pixel right and down, pixel by pixel. Digits whose cell would start left
// of column 0 are not drawn.
void draw_number(Image444* image, int x, int y, std::uint32_t number);

}  // namespace timecode

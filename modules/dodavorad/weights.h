// The strength table of the spatial stage: `denoise` 0 ... 32 becomes the
// weight w, read as w/128: a pass is repeated while it changes the plane by
// less than w/128 of the pass before.
#pragma once

#include <array>

namespace dodavorad {

inline constexpr std::array<int, 33> denoise_weights = {
    0,   16,  38,  52,  61,  68,  74,  79,  83,  87,  91,  94,  96,  99,  101, 104, 106,
    108, 110, 111, 113, 115, 116, 117, 119, 120, 121, 123, 124, 125, 126, 127, 128,
};

}  // namespace dodavorad

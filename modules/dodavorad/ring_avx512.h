// The frame ring's hot path with AVX-512 byte permutes: storing the newest
// frame into a 3-slot ring and averaging the emitted slot in one sweep.
// The pixel-major ring interleaves nine bytes per pixel; permutes turn
// 64 pixels of it into planar vectors and back, which plain loops can't.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/dodavorad/levels.h"

namespace dodavorad {

inline constexpr int kBlockPixels = 64;

// Needs AVX-512 with VBMI (cpu_has_avx512vbmi). For the first `blocks` x 64
// pixels of a 3-slot ring (`ring` points at pixel 0): writes the planes'
// pixels into slot `store`, then replaces them by the temporal average of
// slot `centre` with `levels` (0 ... 255).
void store_and_average3_avx512(std::uint8_t* ring, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                               std::size_t blocks, int store, int centre, PlaneLevels levels);

}  // namespace dodavorad

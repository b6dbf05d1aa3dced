// The frame ring's hot path with AVX-512 byte permutes: storing the newest
// frame into the ring and averaging the emitted slot in one sweep. The
// pixel-major ring interleaves 3 x slots bytes per pixel; permutes turn 64
// pixels of it into planar vectors and back, which plain loops can't.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/dodavorad/levels.h"

namespace dodavorad {

inline constexpr int kBlockPixels = 64;

// The ring sizes the kernel handles.
constexpr bool ring_kernel_handles(int slots)
{
    return slots == 3 || slots == 5 || slots == 7;
}

// Needs AVX-512 with VBMI (cpu_has_avx512vbmi). For the first `blocks` x 64
// pixels of a ring of `slots` slots (`ring` points at pixel 0): writes the
// planes' pixels into slot `store`, then replaces them by the temporal
// average of slot `centre` with `levels` (0 ... 255).
void store_and_average_avx512(int slots, std::uint8_t* ring, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                              std::size_t blocks, int store, int centre, PlaneLevels levels);

}  // namespace dodavorad

// Level detection's brightness sweep with AVX-512: sums of squares by
// 16-bit multiply-adds, roots in floats, 64 pixels at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dodavorad {

// Needs AVX-512 (cpu_has_avx512). The brightness of `blocks` x 64 pixels,
// as write_brightness computes it.
void write_brightness_avx512(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                             std::size_t blocks, std::uint8_t* out);

}  // namespace dodavorad

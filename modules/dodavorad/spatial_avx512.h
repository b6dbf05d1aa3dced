// One row of the spatial pass with AVX-512: every pixel of the row, edges
// included, 32 at a time in 16-bit lanes with masked adds.
#pragma once

#include <cstdint>

namespace dodavorad {

// Needs AVX-512 (cpu_has_avx512). New values of row pixels 0 ... width-1
// into `out`; returns the sum of squared changes. The three rows are widened (value + kCountUnit) and
// valid from index -1 to width, where they hold 0: a neighbour outside the
// plane (left and right of the row, or a whole missing row above or below
// passed as a row of zeros) is then never similar. `edge_row` replaces every
// pixel; otherwise only the first and last are always replaced and the
// others need five similar neighbours. Unless `widen_from` is null, the
// row there is widened into `widen_to` along the way (as widen_row does).
std::int64_t filter_row_avx512(const std::uint16_t* above, const std::uint16_t* row, const std::uint16_t* below,
                               int width, int level, bool edge_row, std::uint8_t* out,
                               const std::uint8_t* widen_from, std::uint16_t* widen_to);

}  // namespace dodavorad

// The denoiser's kernels written with NEON intrinsics, each equal to its
// generic version in kernels.h. Built only for AArch64; called only
// through the table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/dodavorad/count.h"

namespace dodavorad {

// DenoiseDsp::filter_row: 16 pixels at a time in byte lanes.
std::int64_t filter_row_neon(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                             int width, int level, std::uint8_t* out);

// DenoiseDsp::count_blocks: four thresholds at a time, so that their
// counts of a whole block stay in registers.
void count_blocks_neon(const std::uint8_t* values, std::size_t blocks, const Thresholds& thresholds, int groups,
                       CountLanes& lanes);

}  // namespace dodavorad

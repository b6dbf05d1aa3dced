// The denoiser's kernels written with NEON intrinsics, each equal to its
// generic version in kernels.h. Built only for AArch64; called only
// through the table.
#pragma once

#include <cstdint>

#include "modules/dodavorad/dsp.h"

namespace dodavorad {

// DenoiseDsp::filter_row: 16 pixels at a time in byte lanes.
std::int64_t filter_row_neon(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                             int width, int level, std::uint8_t* out);

}  // namespace dodavorad

// The denoiser's kernels written with AVX2 intrinsics, each equal to its
// generic version in kernels.h. Built only for x86-64, with AVX2 flags;
// called only through the table.
#pragma once

#include <cstdint>

#include "modules/dodavorad/dsp.h"

namespace dodavorad {

// DenoiseDsp::filter_row: 32 pixels at a time in byte lanes.
std::int64_t filter_row_avx2(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                             int width, int level, std::uint8_t* out);

// DenoiseDsp::average_slots for rings of 3, 5, 7 and 9 slots: similarity
// tests in byte lanes, sums and counts in 16-bit lanes.
void average_slots_avx2(const SlotPlanes& slots, int slot_count, int centre, PlaneLevels levels, int count,
                        std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr);

}  // namespace dodavorad

// The denoiser's pixel kernels as one table, filled once per instruction-set
// level: the generic versions first, then those of the best level the
// processor has (or the level tests and benchmarks ask for). The generic
// versions are the reference every other one is held to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu/cpu.h"
#include "modules/dodavorad/count.h"
#include "modules/dodavorad/levels.h"

namespace dodavorad {

// Masked pixels of a run and the sum of their luma.
struct RowTotals {
    std::int32_t masked;
    std::int32_t luma;
};

// The pair difference written where the middle pixel is outside the mask.
inline constexpr std::uint8_t kUncountedPair = 255;

// The ring slots of one block of pixels: plane p of slot k starts at
// planes[p][k], all at the block's first pixel.
inline constexpr int kMaxBlockSlots = 9;
struct SlotPlanes {
    const std::uint8_t* planes[3][kMaxBlockSlots];
};

struct DenoiseDsp {
    // One row of a spatial pass (spatial.h): the old values of the row and
    // of the rows above and below it, null where the plane ends. A row
    // with a neighbour row missing replaces every pixel, other rows their
    // first and last and those with five similar neighbours. New values
    // into `out`, which is none of the three; returns the sum of squared
    // changes.
    std::int64_t (*filter_row)(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                               int width, int level, std::uint8_t* out);

    // Temporal average (ring.h) of `count` pixels over 3 ... 9 slots: each
    // pixel of slot `centre` with the same pixel of every slot whose Y, Cb
    // and Cr all lie within `levels` (0 ... 255) of it, rounded.
    void (*average_slots)(const SlotPlanes& slots, int slot_count, int centre, PlaneLevels levels, int count,
                          std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr);

    // Level detection (levels.h, count.h).
    void (*brightness)(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n,
                       std::uint8_t* out);
    void (*bright_class)(const std::uint8_t* brightness, std::size_t n, int threshold, std::uint8_t* out);
    void (*count_blocks)(const std::uint8_t* values, std::size_t blocks, const Thresholds& thresholds, int groups,
                         CountLanes& lanes);
    void (*erode_row)(std::uint8_t* row, const std::uint8_t* original, int width);
    void (*erode_columns)(std::uint8_t* above, std::uint8_t* row, std::uint8_t* previous, int width);
    // Differences of the pixels two apart around the middle pixels 1 ...
    // width-2 of a row, kUncountedPair where the middle one is not masked.
    void (*pair_differences)(const std::uint8_t* plane_row, const std::uint8_t* mask_row, int width,
                             std::uint8_t* out);
    RowTotals (*row_totals)(const std::uint8_t* mask_row, const std::uint8_t* luma_row, int width);
};

void denoise_dsp_init(DenoiseDsp& dsp, cpu::Isa isa);
const DenoiseDsp& denoise_dsp();

void denoise_fill_generic(DenoiseDsp& dsp);
void denoise_fill_avx2(DenoiseDsp& dsp);
void denoise_fill_avx512(DenoiseDsp& dsp);
void denoise_fill_neon(DenoiseDsp& dsp);

}  // namespace dodavorad

// The noise detection's kernels: brightness, counting against thresholds,
// erosion of the mask, pair differences and mask totals. One table, filled
// by the cascade of cpu/dispatch.h for the active instruction set; the
// generic entries (kernels.h) are the reference every other version is held
// to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/noise/count.h"
#include "cpu/dispatch.h"

namespace analysis {

// Masked pixels of a run and the sum of their luma.
struct RowTotals {
    std::int32_t masked;
    std::int32_t luma;
};

// The pair difference written where the middle pixel is outside the mask.
inline constexpr std::uint8_t kUncountedPair = 255;

struct NoiseDsp {
    // The brightness of n pixels (levels.h).
    void (*brightness)(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n,
                       std::uint8_t* out);
    // The brightness class of n pixels: 1 above `threshold` (0 ... 127),
    // else 0. `out` may be `brightness` itself.
    void (*bright_class)(const std::uint8_t* brightness, std::size_t n, int threshold, std::uint8_t* out);
    // Adds to lanes[t][l] the number of `blocks` blocks of 64 values whose
    // value in lane l is <= thresholds[t], for the thresholds of the first
    // `groups` groups (count.h). At most kMaxPendingBlocks may be pending
    // in the lanes.
    void (*count_blocks)(const std::uint8_t* values, std::size_t blocks, const Thresholds& thresholds, int groups,
                         CountLanes& lanes);
    // Keeps a 1 in `row` only where its neighbours in `original` (those
    // that exist) are 1.
    void (*erode_row)(std::uint8_t* row, const std::uint8_t* original, int width);
    // The column rule between a row and the one above it: `previous` holds
    // the row above as it was before the column rule changed it, and takes
    // this row's value before the change.
    void (*erode_columns)(std::uint8_t* above, std::uint8_t* row, std::uint8_t* previous, int width);
    // Differences of the pixels two apart around the middle pixels 1 ...
    // width-2 of a row, kUncountedPair where the middle one is not masked.
    void (*pair_differences)(const std::uint8_t* plane_row, const std::uint8_t* mask_row, int width,
                             std::uint8_t* out);
    // Masked pixels of a row (mask bytes 0 or 1) and the sum of their luma;
    // at most 2^23 pixels, so that 255 x width fits 32 bits.
    RowTotals (*row_totals)(const std::uint8_t* mask_row, const std::uint8_t* luma_row, int width);

    bool operator==(const NoiseDsp&) const = default;
};

// The family (cpu/dispatch.h): the generic entries in dsp.cpp, each
// instruction set's own in x86/noise_<isa>.cpp and arm/noise_neon.cpp.
struct NoiseKernels {
    using Table = NoiseDsp;
    static void generic(Table& dsp);
    struct Avx2 : cpu::Entries<&Table::brightness, &Table::bright_class, &Table::count_blocks, &Table::erode_row,
                               &Table::erode_columns, &Table::pair_differences, &Table::row_totals> {
        static void write(Table& dsp);
    };
    // The others are AVX2's: its hand-written mask totals take a third of
    // the time of the loop compiled for AVX-512, and its class, row
    // erosion and pair difference loops run as fast or faster.
    struct Avx512 : cpu::Entries<&Table::brightness, &Table::count_blocks, &Table::erode_columns> {
        static void write(Table& dsp);
    };
    struct Neon : cpu::Entries<&Table::count_blocks> { static void write(Table& dsp); };
};

// The table of the active instruction set.
inline const NoiseDsp& noise_dsp()
{
    return cpu::table_for_active_isa<NoiseKernels>();
}

}  // namespace analysis

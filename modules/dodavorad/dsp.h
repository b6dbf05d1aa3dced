// The denoiser's kernels: the spatial pass's rows and the temporal average.
// One table, filled by the cascade of cpu/dispatch.h for the active
// instruction set; the generic entries (kernels.h) are the reference every
// other version is held to.
#pragma once

#include <cstdint>

#include "analysis/noise/levels.h"
#include "cpu/dispatch.h"

namespace dodavorad {

using analysis::PlaneLevels;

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

    bool operator==(const DenoiseDsp&) const = default;
};

// The family (cpu/dispatch.h): the generic entries in dsp.cpp, each
// instruction set's own in x86/denoise_<isa>.cpp and arm/denoise_neon.cpp
// (their kernels in x86/spatial_<isa>.cpp, x86/average_<isa>.cpp and
// arm/spatial_neon.cpp). The temporal average compiled for AArch64
// vectorises well with NEON, which has no version of its own.
struct DenoiseKernels {
    using Table = DenoiseDsp;
    static void generic(Table& dsp);
    struct Avx2 : cpu::Entries<&Table::filter_row, &Table::average_slots> { static void write(Table& dsp); };
    struct Avx512 : cpu::Entries<&Table::filter_row, &Table::average_slots> { static void write(Table& dsp); };
    struct Neon : cpu::Entries<&Table::filter_row> { static void write(Table& dsp); };
};

// The table of the active instruction set.
inline const DenoiseDsp& denoise_dsp()
{
    return cpu::table_for_active_isa<DenoiseKernels>();
}

}  // namespace dodavorad

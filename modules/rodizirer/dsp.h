// The deinterlacer's rebuild kernels: one table, filled by the cascade of
// cpu/dispatch.h for the active instruction set. The generic entries
// (kernels.h) are the reference every other version is held to.
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"

namespace rodizirer {

// The rows around one missing row y for the motion-adaptive rebuild, rows
// past the frame's edges clamped to the nearest row of the same field. The
// kept field is that of the frame being rebuilt; "before" and "after" are
// the opposite fields just before and just after the kept one in time.
struct AdaptiveRows {
    const std::uint8_t* cur[4];     // kept field of this frame: rows y-3, y-1, y+1, y+3
    const std::uint8_t* prev[2];    // kept field of the previous frame: rows y-1, y+1
    const std::uint8_t* next[2];    // kept field of the next frame: rows y-1, y+1
    const std::uint8_t* before[5];  // rows y-4, y-2, y, y+2, y+4
    const std::uint8_t* after[5];
    // Whether the previous and next frames are real ones: at the ends of
    // a sequence the frame itself stands in for them, and must not count
    // as a held picture.
    bool have_prev;
    bool have_next;
};

struct DeintDsp {
    // Marked pixels of `out` (non-zero) become the rounded mean of `above`
    // and `below`, the others take `own`.
    void (*interpolate_row)(std::uint8_t* out, const std::uint8_t* above, const std::uint8_t* own,
                            const std::uint8_t* below, int width);
    // The missing row y rebuilt from the fields around it (mode 4,
    // adaptive_kernels.h).
    void (*adaptive_row)(std::uint8_t* out, const AdaptiveRows& rows, int width);

    bool operator==(const DeintDsp&) const = default;
};

// The family (cpu/dispatch.h): the generic entries in dsp.cpp, each
// instruction set's own in x86/deint_<isa>.cpp: the loops compiled with
// its flags. The interpolation reads the rows around a pixel only where it
// is marked, which only AVX-512's masked loads vectorise; compiled for
// AVX2 or NEON it stays a loop over pixels like the generic one. Mode 4's
// row compiled for AVX2 takes 0.4 of the generic time; compiled for
// AVX-512 it is no faster, and AVX-512 runs AVX2's.
struct DeintKernels {
    using Table = DeintDsp;
    static void generic(Table& dsp);
    struct Avx2 : cpu::Entries<&Table::adaptive_row> { static void write(Table& dsp); };
    struct Avx512 : cpu::Entries<&Table::interpolate_row> { static void write(Table& dsp); };
};

// The table of the active instruction set.
inline const DeintDsp& deint_dsp()
{
    return cpu::table_for_active_isa<DeintKernels>();
}

}  // namespace rodizirer

// The combed-area kernels: marking combed line pairs, the motion test that
// clears still ones, and looking for marks. One table, filled by the
// cascade of cpu/dispatch.h for the active instruction set; the generic
// entries (kernels.h) are the reference every other version is held to.
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"

namespace analysis {

// One row of each plane (Y, Cb, Cr).
struct PlaneRows {
    const std::uint8_t* p[3];
};

struct AreaDsp {
    // Marks the combed pixels of the pair whose middle row is `m`, between
    // `a` and `b`, into both rows of the pair (Y 255, Cb and Cr 128; else
    // 0); returns the marked pixels (two per pixel of the row).
    int (*mark_pair_row)(const PlaneRows& a, const PlaneRows& m, const PlaneRows& b, int width, int threshold,
                         int product_floor, std::uint8_t* y0, std::uint8_t* cb0, std::uint8_t* cr0,
                         std::uint8_t* y1, std::uint8_t* cb1, std::uint8_t* cr1);
    // Clears the marks of the pair where the three lines (`lines`: line x 3
    // + frame) stay still across the three frames; returns the pixels
    // cleared.
    int (*still_pair_row)(const PlaneRows* lines, int width, int motion, std::uint8_t* y0, std::uint8_t* cb0,
                          std::uint8_t* cr0, std::uint8_t* y1, std::uint8_t* cb1, std::uint8_t* cr1);
    // Whether any of the `width` bytes is non-zero.
    bool (*any_marked)(const std::uint8_t* row, int width);

    bool operator==(const AreaDsp&) const = default;
};

// The family (cpu/dispatch.h): the generic entries in dsp.cpp, each
// instruction set's own in x86/areas_<isa>.cpp. The loops compiled for
// AArch64 vectorise well with NEON, which has no versions of its own.
struct AreaKernels {
    using Table = AreaDsp;
    static void generic(Table& dsp);
    struct Avx2 : cpu::Entries<&Table::mark_pair_row, &Table::still_pair_row, &Table::any_marked> {
        static void write(Table& dsp);
    };
    // The motion test and the look for marks compiled for AVX-512 take 0.6
    // to 0.8 of the time of AVX2's.
    struct Avx512 : cpu::Entries<&Table::mark_pair_row, &Table::still_pair_row, &Table::any_marked> {
        static void write(Table& dsp);
    };
};

// The table of the active instruction set.
inline const AreaDsp& area_dsp()
{
    return cpu::table_for_active_isa<AreaKernels>();
}

}  // namespace analysis

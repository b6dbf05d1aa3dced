// The comb count: one table, filled by the cascade of cpu/dispatch.h for the
// active instruction set. The generic entry (kernels.h) is the reference
// every other version is held to.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/dispatch.h"

namespace analysis {

// One row group of a weave: rows y (top field's frame), y+1 (bottom
// field's), y+2 (top) and y+3 (bottom) of each plane, Y, Cb and Cr.
struct CombRows {
    std::array<const std::uint8_t*, 3> p0;
    std::array<const std::uint8_t*, 3> q1;
    std::array<const std::uint8_t*, 3> p2;
    std::array<const std::uint8_t*, 3> q3;
};

struct CombDsp {
    // Comb pixels of one row group: positions where the two middle rows lie
    // on the same side of their neighbours (the products of the steps, over
    // all three planes, are at least -3 and at most 3) and each of the
    // three steps' sums of squares exceeds `threshold` (comb_threshold()).
    int (*count_comb_row)(const CombRows& rows, int width, int threshold);

    bool operator==(const CombDsp&) const = default;
};

// The family (cpu/dispatch.h): the generic entry in dsp.cpp, each
// instruction set's own in x86/comb_<isa>.cpp. The loop compiled for
// AArch64 vectorises well with NEON, which has no version of its own.
struct CombKernels {
    using Table = CombDsp;
    static void generic(Table& dsp);
    struct Avx2 : cpu::Entries<&Table::count_comb_row> { static void write(Table& dsp); };
    struct Avx512 : cpu::Entries<&Table::count_comb_row> { static void write(Table& dsp); };
};

// The table of the active instruction set.
inline const CombDsp& comb_dsp()
{
    return cpu::table_for_active_isa<CombKernels>();
}

}  // namespace analysis

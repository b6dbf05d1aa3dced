// The area search of the combed-area repair: one table, filled by the
// cascade of cpu/dispatch.h for the active instruction set. The generic
// entry (kernels.h) is the reference every other version is held to.
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"

namespace analysis {

// Columns of a block in which the area search counts.
inline constexpr int kRepairBlockWidth = 16;

// Rows y ... y+3 of the luma plane.
struct AreaRows {
    const std::uint8_t* r0;
    const std::uint8_t* r1;
    const std::uint8_t* r2;
    const std::uint8_t* r3;
};

struct RepairDsp {
    // One row group of the area search. A pixel is flagged when the four
    // rows alternate (r0 and r2 on one side of r1, r1 and r3 on either side
    // of r2) by steps of more than `step` levels while each field changes
    // by less than half the smallest step. The flag is shifted into the
    // pixel's `history` (bit 0: this group, bit 1: the group before); a
    // pixel flagged in this group and the one before adds one to the count
    // of its block of 16 columns in `counts`. Returns the pixels added.
    int (*area_row)(const AreaRows& rows, int width, int step, std::uint8_t* history, std::uint8_t* counts);

    bool operator==(const RepairDsp&) const = default;
};

// The family (cpu/dispatch.h): the generic entry in dsp.cpp, each
// instruction set's own in x86/repair_<isa>.cpp and arm/repair_neon.cpp.
struct RepairKernels {
    using Table = RepairDsp;
    static void generic(Table& dsp);
    struct Avx2 : cpu::Entries<&Table::area_row> { static void write(Table& dsp); };
    struct Avx512 : cpu::Entries<&Table::area_row> { static void write(Table& dsp); };
    struct Neon : cpu::Entries<&Table::area_row> { static void write(Table& dsp); };
};

// The table of the active instruction set.
inline const RepairDsp& repair_dsp()
{
    return cpu::table_for_active_isa<RepairKernels>();
}

}  // namespace analysis

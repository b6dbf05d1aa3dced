// The area search of the combed-area repair as a table, filled once per
// instruction set: the generic version, then the best one the processor has.
#pragma once

#include <cstdint>

#include "cpu/cpu.h"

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
};

void repair_dsp_init(RepairDsp& dsp, cpu::Isa isa);
const RepairDsp& repair_dsp();

void repair_fill_generic(RepairDsp& dsp);
void repair_fill_avx2(RepairDsp& dsp);
void repair_fill_avx512(RepairDsp& dsp);
void repair_fill_neon(RepairDsp& dsp);

}  // namespace analysis

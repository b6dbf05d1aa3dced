// The comb count of the inverse telecine as a table, filled once per
// instruction-set level: the generic version, then the best one the
// processor has.
#pragma once

#include "cpu/cpu.h"
#include "modules/vivezave/measure.h"

namespace vivezave {

struct CombDsp {
    int (*count_comb_row)(const CombRows& rows, int width, int threshold);
};

void comb_dsp_init(CombDsp& dsp, cpu::Isa isa);
const CombDsp& comb_dsp();

void comb_fill_generic(CombDsp& dsp);
void comb_fill_avx2(CombDsp& dsp);
void comb_fill_avx512(CombDsp& dsp);

}  // namespace vivezave

/*
 * Fills all seven entries of the noise table with the generic kernels from kernels.h, the
 * reference that each instruction set's write replaces in part.
 */
#include "analysis/noise/dsp.h"

#include "analysis/noise/kernels.h"

namespace analysis {

void NoiseKernels::generic(NoiseDsp& dsp)
{
    dsp.brightness = kernels::brightness;
    dsp.bright_class = kernels::bright_class;
    dsp.count_blocks = kernels::count_blocks;
    dsp.erode_row = kernels::erode_row;
    dsp.erode_columns = kernels::erode_columns;
    dsp.pair_differences = kernels::pair_differences;
    dsp.row_totals = kernels::row_totals;
}

}  // namespace analysis

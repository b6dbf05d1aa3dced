/*
 * Points the comb table's single entry at the plain kernels.h loop.
 */
#include "analysis/comb/dsp.h"

#include "analysis/comb/kernels.h"

namespace analysis {

void CombKernels::generic(CombDsp& dsp)
{
    dsp.count_comb_row = kernels::count_comb_row;
}

}  // namespace analysis

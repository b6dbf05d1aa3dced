/*
 * Points each of the three area table entries at the plain kernels of kernels.h.
 */
#include "analysis/areas/dsp.h"

#include "analysis/areas/kernels.h"

namespace analysis {

void AreaKernels::generic(AreaDsp& dsp)
{
    dsp.mark_pair_row = kernels::mark_pair_row;
    dsp.still_pair_row = kernels::still_pair_row;
    dsp.any_marked = kernels::any_marked;
}

}  // namespace analysis

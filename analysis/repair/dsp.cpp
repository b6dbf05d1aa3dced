/*
 * Fills the repair table with the plain C++ area search, the reference for every other version.
 */
#include "analysis/repair/dsp.h"

#include "analysis/repair/kernels.h"

namespace analysis {

void RepairKernels::generic(RepairDsp& dsp)
{
    dsp.area_row = kernels::area_row;
}

}  // namespace analysis

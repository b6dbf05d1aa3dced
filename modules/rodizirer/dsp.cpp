/*
 * Fills the kernel table's generic entries with kernels.h's plain C++ loops.
 */
#include "modules/rodizirer/dsp.h"

#include "modules/rodizirer/kernels.h"

namespace rodizirer {

void DeintKernels::generic(DeintDsp& dsp)
{
    dsp.interpolate_row = kernels::interpolate_row;
    dsp.adaptive_row = kernels::adaptive_row;
}

}  // namespace rodizirer

/*
 * Fills the denoiser's kernel table with the plain C++ kernels from kernels.h.
 */
#include "modules/dodavorad/dsp.h"

#include "modules/dodavorad/kernels.h"

namespace dodavorad {

void DenoiseKernels::generic(DenoiseDsp& dsp)
{
    dsp.filter_row = kernels::filter_row;
    dsp.average_slots = kernels::average_slots;
}

}  // namespace dodavorad

// The denoiser's entries with NEON: the spatial row written by hand
// (spatial_neon.cpp), whose per-lane reciprocal the compiled loop does not
// vectorise well.
#include "modules/dodavorad/arm/neon.h"

namespace dodavorad {

void DenoiseKernels::Neon::write(DenoiseDsp& dsp)
{
    dsp.filter_row = filter_row_neon;
}

}  // namespace dodavorad

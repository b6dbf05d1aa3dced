// The denoiser's table at the NEON level: the hand-written kernels where the
// generic loops do not vectorise well (the spatial row's per-lane
// reciprocal, and counts that need more registers than the compiler keeps).
#include "modules/dodavorad/arm/neon.h"
#include "modules/dodavorad/kernels.h"

namespace dodavorad {

void denoise_fill_neon(DenoiseDsp& dsp)
{
    fill_from_kernels(dsp);
    dsp.filter_row = filter_row_neon;
    dsp.count_blocks = count_blocks_neon;
}

}  // namespace dodavorad

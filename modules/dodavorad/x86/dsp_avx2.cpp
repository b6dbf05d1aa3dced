// The denoiser's table at the AVX2 level: the generic loops built with AVX2
// flags, and the hand-written kernels where they are faster.
#include "modules/dodavorad/kernels.h"

namespace dodavorad {

void denoise_fill_avx2(DenoiseDsp& dsp)
{
    fill_from_kernels(dsp);
}

}  // namespace dodavorad

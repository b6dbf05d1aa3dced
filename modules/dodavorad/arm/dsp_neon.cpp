// The denoiser's table at the NEON level: the hand-written kernels where the
// generic loops do not vectorise well.
#include "modules/dodavorad/kernels.h"

namespace dodavorad {

void denoise_fill_neon(DenoiseDsp& dsp)
{
    fill_from_kernels(dsp);
}

}  // namespace dodavorad

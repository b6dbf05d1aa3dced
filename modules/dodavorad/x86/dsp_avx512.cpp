// The denoiser's table at the AVX-512 level: the generic loops built with
// AVX-512 flags, and the hand-written kernels where they are faster.
#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/x86/avx512.h"

namespace dodavorad {

void denoise_fill_avx512(DenoiseDsp& dsp)
{
    fill_from_kernels(dsp);
    dsp.average_slots = average_slots_avx512;
    dsp.filter_row = filter_row_avx512;
    dsp.brightness = brightness_avx512;
    dsp.count_blocks = count_blocks_avx512;
}

}  // namespace dodavorad

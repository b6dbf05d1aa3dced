// The denoiser's table at the AVX2 level: the generic loops built with AVX2
// flags, and the hand-written kernels where they are faster.
#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/x86/avx2.h"

namespace dodavorad {

void denoise_fill_avx2(DenoiseDsp& dsp)
{
    fill_from_kernels(dsp);
    dsp.average_slots = average_slots_avx2;
    dsp.filter_row = filter_row_avx2;
    dsp.count_blocks = count_blocks_avx2;
    dsp.brightness = brightness_avx2;
    dsp.row_totals = row_totals_avx2;
}

}  // namespace dodavorad

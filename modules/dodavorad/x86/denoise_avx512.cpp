// The denoiser's entries with AVX-512, written by hand (spatial_avx512.cpp,
// average_avx512.cpp).
#include "modules/dodavorad/x86/avx512.h"

namespace dodavorad {

void DenoiseKernels::Avx512::write(DenoiseDsp& dsp)
{
    dsp.filter_row = filter_row_avx512;
    dsp.average_slots = average_slots_avx512;
}

}  // namespace dodavorad

// The denoiser's entries with AVX2, written by hand (spatial_avx2.cpp,
// average_avx2.cpp).
#include "modules/dodavorad/x86/avx2.h"

namespace dodavorad {

void DenoiseKernels::Avx2::write(DenoiseDsp& dsp)
{
    dsp.filter_row = filter_row_avx2;
    dsp.average_slots = average_slots_avx2;
}

}  // namespace dodavorad

// The deinterlacer's rebuild kernels compiled with AVX-512 flags. The
// interpolation vectorises with masked loads (AVX2's compiled loop does
// not, and took as long as the generic one).
#include "modules/rodizirer/kernels.h"

namespace rodizirer {

void DeintKernels::Avx512::write(DeintDsp& dsp)
{
    dsp.interpolate_row = kernels::interpolate_row;
}

}  // namespace rodizirer

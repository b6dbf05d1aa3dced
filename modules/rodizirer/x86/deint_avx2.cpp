// The deinterlacer's rebuild kernels compiled with AVX2 flags: the
// motion-adaptive row.
#include "modules/rodizirer/kernels.h"

namespace rodizirer {

void DeintKernels::Avx2::write(DeintDsp& dsp)
{
    dsp.adaptive_row = kernels::adaptive_row;
}

}  // namespace rodizirer

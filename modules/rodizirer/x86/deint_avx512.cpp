// The deinterlacer's row kernels built with AVX-512 flags.
#include "modules/rodizirer/kernels.h"

namespace rodizirer {

void deint_fill_avx512(DeintDsp& dsp)
{
    fill_from_kernels(dsp);
}

}  // namespace rodizirer

// The comb count built with AVX-512 flags.
#include "modules/vivezave/comb_kernels.h"

namespace vivezave {

void comb_fill_avx512(CombDsp& dsp)
{
    fill_from_kernels(dsp);
}

}  // namespace vivezave

// The comb count built with AVX2 flags.
#include "modules/vivezave/comb_kernels.h"

namespace vivezave {

void comb_fill_avx2(CombDsp& dsp)
{
    fill_from_kernels(dsp);
}

}  // namespace vivezave

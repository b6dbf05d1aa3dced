// The resampling kernels built with AVX-512: the same integer rules, compiled
// with this file's instruction-set flags so the row loops vectorise wider.
#include "image/resample_kernels.h"

namespace resample {

void resample_fill_avx512(ResampleDsp& dsp)
{
    fill_from_kernels(dsp);
}

}  // namespace resample

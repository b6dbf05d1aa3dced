/*
 * Fills the resampling table with the plain C++ kernels from kernels.h, built with this file's own
 * compiler flags.
 */
#include "image/resample/dsp.h"

#include "image/resample/kernels.h"

namespace resample {

void ResampleKernels::generic(ResampleDsp& dsp)
{
    // Assigns the whole table, so every entry holds a generic kernel with the portable vertical
    // steps.
    dsp = compiled_kernels();
}

}  // namespace resample

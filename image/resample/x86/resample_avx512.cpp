// The resampling kernels built with AVX-512: the downsamplers whose loops,
// compiled with this file's instruction-set flags, run faster than AVX2's
// (1080p planes, per call: MPEG-1 plane and fields about 0.65 of AVX2's
// time, MPEG-2 fields 0.82). The row upsamplers compiled here took 1.1 of
// AVX2's time, the MPEG-2 plane 1.0 to 1.3 and the column kernels the same
// as AVX2's hand-written vertical steps; those stay AVX2's.
#include "image/resample/kernels.h"

namespace resample {

void ResampleKernels::Avx512::write(ResampleDsp& dsp)
{
    const ResampleDsp own = compiled_kernels();
    dsp.downsample_plane_mpeg1 = own.downsample_plane_mpeg1;
    dsp.downsample_fields_mpeg1 = own.downsample_fields_mpeg1;
    dsp.downsample_fields_mpeg2 = own.downsample_fields_mpeg2;
}

}  // namespace resample

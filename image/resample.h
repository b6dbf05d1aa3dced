// Chroma resampling services: between the 4:2:0 stream form and full-size
// chroma, and between the two vertical chroma sitings of a working frame.
// The kernels they run are the resampling family's (image/resample/dsp.h).
#pragma once

#include "image/image.h"

// Host services.
int upsample_mpeg1(Image444* dst, const Image420* src);
int upsample_mpeg2(Image444* dst, const Image420* src);
int downsample_mpeg1(Image420* dst, const Image444* src);
int downsample_mpeg2(Image420* dst, const Image444* src);
void chroma_to_progressive(Image444* img);
void chroma_to_interlaced(Image444* img);

/*
 * Converts between 4:2:0 frames and full-size working frames. Each public call fetches the
 * resample dispatch table once. It picks kernels by MPEG-1 or MPEG-2 chroma siting and by whether
 * the chroma is interlaced. Upsampling widens each chroma row into every second destination row,
 * then a column pass fills the rows between. Downsampling runs one plane kernel per chroma plane.
 * The interlaced flag is carried to the destination and returned.
 */
#include "image/resample.h"

#include <cstring>

#include "image/resample/dsp.h"

namespace {

// The services take their kernels from the table once per call.
using resample::ResampleDsp;
using RowKernel = void (*)(const std::uint8_t*, int, std::uint8_t*);
using PlaneDownsampler = void (*)(const std::uint8_t*, int, int, std::uint8_t*);

void upsample_plane(const ResampleDsp& dsp, RowKernel row_kernel, const std::uint8_t* src, const Image420* from,
                    std::uint8_t* dst, int width, int height)
{
    // Chroma row r, chroma_width samples long, is widened into destination row 2r. The column
    // kernel then fills the rows between.
    for (int r = 0; r < from->chroma_height; ++r)
        row_kernel(src + static_cast<long>(r) * from->chroma_width, from->chroma_width,
                   dst + static_cast<long>(2 * r) * width);
    // The column pass follows the source's siting: it treats interlaced fields separately from
    // progressive chroma.
    if (from->interlaced != 0)
        dsp.upsample_columns_interlaced(dst, width, height);
    else
        dsp.upsample_columns_progressive(dst, width, height);
}

int upsample(Image444* dst, const Image420* src, bool mpeg1)
{
    const ResampleDsp& dsp = resample::resample_dsp();
    const RowKernel row_kernel = mpeg1 ? dsp.upsample_row_mpeg1 : dsp.upsample_row_mpeg2;
    // When both records share one luma plane, no copy is needed.
    if (dst->y != src->y)  // the caller may have placed luma already
        std::memcpy(dst->y, src->y, static_cast<std::size_t>(dst->size));
    upsample_plane(dsp, row_kernel, src->cb, src, dst->cb, dst->width, dst->height);
    upsample_plane(dsp, row_kernel, src->cr, src, dst->cr, dst->width, dst->height);
    dst->interlaced = src->interlaced;
    return dst->interlaced;
}

int downsample(Image420* dst, const Image444* src, bool mpeg1)
{
    const ResampleDsp& dsp = resample::resample_dsp();
    if (dst->y != src->y)  // the caller may write luma from the source
        std::memcpy(dst->y, src->y, static_cast<std::size_t>(src->size));
    // Four kernels cover both sitings, each either as a whole plane or as interlaced fields.
    const PlaneDownsampler kernel = src->interlaced != 0
                                        ? (mpeg1 ? dsp.downsample_fields_mpeg1 : dsp.downsample_fields_mpeg2)
                                        : (mpeg1 ? dsp.downsample_plane_mpeg1 : dsp.downsample_plane_mpeg2);
    kernel(src->cb, src->width, src->height, dst->cb);
    kernel(src->cr, src->width, src->height, dst->cr);
    dst->interlaced = src->interlaced;
    return dst->interlaced;
}

}  // namespace

int upsample_mpeg1(Image444* dst, const Image420* src)
{
    return upsample(dst, src, true);
}

int upsample_mpeg2(Image444* dst, const Image420* src)
{
    return upsample(dst, src, false);
}

int downsample_mpeg1(Image420* dst, const Image444* src)
{
    return downsample(dst, src, true);
}

int downsample_mpeg2(Image420* dst, const Image444* src)
{
    return downsample(dst, src, false);
}

void chroma_to_progressive(Image444* img)
{
    const ResampleDsp& dsp = resample::resample_dsp();
    // Both chroma planes are rewritten in place. The flag is then cleared so later conversions
    // treat the chroma as progressive.
    dsp.columns_to_progressive(img->cb, img->width, img->height);
    dsp.columns_to_progressive(img->cr, img->width, img->height);
    img->interlaced = 0;
}

void chroma_to_interlaced(Image444* img)
{
    const ResampleDsp& dsp = resample::resample_dsp();
    dsp.columns_to_interlaced(img->cb, img->width, img->height);
    dsp.columns_to_interlaced(img->cr, img->width, img->height);
    img->interlaced = 1;
}

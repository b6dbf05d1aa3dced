/*
 * Fills Image420 and Image444 records for a frame size: plane sizes always, and plane pointers
 * when a buffer is given, with Y, Cb and Cr placed one after another. The returned end address
 * lets a caller place another image straight after this one. image_copy copies the three planes
 * using the destination's plane size.
 */
#include "image/image.h"

#include <cstring>

std::uint8_t* image420_init(Image420* img, int width, int height, std::uint8_t* buffer)
{
    img->width = width;
    img->height = height;
    img->pixels = width * height;
    img->size = img->pixels;
    // Rounded up: a 5x3 frame has 3x2 chroma, or 6 bytes per plane, and 15 + 12 = 27 bytes in all.
    img->chroma_width = (width + 1) / 2;
    img->chroma_height = (height + 1) / 2;
    img->chroma_pixels = img->chroma_width * img->chroma_height;
    img->chroma_size = img->chroma_pixels;
    img->total_size = img->size + 2 * img->chroma_size;
    img->interlaced = 0;
    if (buffer == nullptr) {
        img->y = img->cb = img->cr = nullptr;
        return nullptr;
    }
    img->y = buffer;
    img->cb = img->y + img->size;
    img->cr = img->cb + img->chroma_size;
    return img->y + img->total_size;
}

std::uint8_t* image444_init(Image444* img, int width, int height, std::uint8_t* buffer)
{
    img->width = width;
    img->height = height;
    img->pixels = width * height;
    img->size = img->pixels;
    img->total_size = 3 * img->size;
    img->interlaced = 0;
    if (buffer == nullptr) {
        img->y = img->cb = img->cr = nullptr;
        return nullptr;
    }
    img->y = buffer;
    img->cb = img->y + img->size;
    // The offset is computed as long rather than int.
    img->cr = img->y + 2 * static_cast<long>(img->size);
    return img->y + img->total_size;
}

int image_copy(Image444* dst, const Image444* src)
{
    // The destination's plane size is used for all three planes, so both records must have the
    // same size.
    const auto n = static_cast<std::size_t>(dst->size);
    std::memcpy(dst->y, src->y, n);
    std::memcpy(dst->cb, src->cb, n);
    std::memcpy(dst->cr, src->cr, n);
    dst->interlaced = src->interlaced;
    return dst->interlaced;
}

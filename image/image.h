// Image records: planar 8-bit frames laid out in one caller-owned buffer.
#pragma once

#include <cstdint>

// One planar 4:2:0 frame, byte for byte the form of the raw stream.
struct Image420 {
    int width;
    int height;
    int pixels;         // samples of the Y plane
    int size;           // bytes of the Y plane
    int chroma_width;   // (width + 1) / 2
    int chroma_height;  // (height + 1) / 2
    int chroma_pixels;
    int chroma_size;    // bytes of one chroma plane
    int total_size;     // size + 2 * chroma_size
    std::uint8_t* y;
    std::uint8_t* cb;
    std::uint8_t* cr;
    int interlaced;     // vertical chroma siting: 0 progressive, else interlaced
};

// The working frame every module receives: three full-size planes.
struct Image444 {
    int width;
    int height;
    int pixels;      // samples of one plane
    int size;        // bytes of one plane
    int total_size;  // 3 * size
    std::uint8_t* y;
    std::uint8_t* cb;
    std::uint8_t* cr;
    int interlaced;  // siting the full-size chroma was built from
};

// Whether a working frame of width x height (3 x width x height bytes) fits
// the 32-bit sizes of the records. Both sizes must be positive.
constexpr bool image444_fits(int width, int height)
{
    return static_cast<long long>(width) * height <= 2147483647LL / 3;
}

// Fill a record for width x height. With a buffer the planes are placed in it
// and the address just past the image is returned; without one the sizes are
// filled, the plane pointers cleared and null returned (the sizing call).
std::uint8_t* image420_init(Image420* img, int width, int height, std::uint8_t* buffer);
std::uint8_t* image444_init(Image444* img, int width, int height, std::uint8_t* buffer);

// Copy planes and the interlaced flag; both records have the same geometry.
int image_copy(Image444* dst, const Image444* src);

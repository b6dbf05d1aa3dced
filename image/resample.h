// Chroma resampling between the 4:2:0 stream form and full-size chroma, and
// between the two vertical chroma sitings of a working frame.
//
// The upsamplers split each 4:2:0 sample into a pair whose weighted mean is
// the sample itself, so the matching downsampler gives it back wherever no
// sample clipped; they ignore neighbours 64 or more levels away (edges).
#pragma once

#include <cstdint>

#include "image/image.h"

namespace resample {

// A neighbour n as seen from the centre c: c itself across a strong edge.
constexpr int guard(int n, int c)
{
    const int d = n - c;
    return d >= 64 || d <= -64 ? c : n;
}

constexpr int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

struct Pair {
    int first;
    int second;
};

// Splits x by step d into (first, second) with first + second == 2x.
constexpr int split_even_first(int x, int d)
{
    const int up = x + d;
    const int down = x - d;
    return up < 0 ? 0 : up > 255 ? 255 : down < 0 ? 2 * x : down > 255 ? 2 * x - 255 : up;
}

constexpr Pair split_even(int x, int d)
{
    const int first = split_even_first(x, d);
    return {first, 2 * x - first};
}

// Splits x by step d into (near, far) with 3 * near + far == 4x.
constexpr int split_3_1_near(int x, int d)
{
    const int up = x + d;
    const int far = x - 3 * d;
    return up < 0      ? 0
           : up > 255  ? 255
           : far < 0   ? up - (2 - far) / 3
           : far > 255 ? up + (far - 253) / 3
                       : up;
}

constexpr Pair split_3_1(int x, int d)
{
    const int near = split_3_1_near(x, d);
    return {near, 4 * x - 3 * near};
}

// Row kernels: n chroma samples become 2n samples (n >= 2 for MPEG-1,
// n >= 3 for MPEG-2).
void upsample_row_mpeg1(const std::uint8_t* src, int n, std::uint8_t* dst);
void upsample_row_mpeg2(const std::uint8_t* src, int n, std::uint8_t* dst);

// Column kernels, in place on a full-size plane whose even rows hold the
// chroma rows (height >= 4; interlaced: a multiple of 4, at least 8).
void upsample_columns_progressive(std::uint8_t* plane, int width, int height);
void upsample_columns_interlaced(std::uint8_t* plane, int width, int height);

// Re-siting kernels, in place on a full-size plane (height a multiple of 4,
// at least 8).
void columns_to_progressive(std::uint8_t* plane, int width, int height);
void columns_to_interlaced(std::uint8_t* plane, int width, int height);

// Plane downsamplers: full-size plane of width x height to its 4:2:0 plane.
void downsample_plane_mpeg1(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
void downsample_fields_mpeg1(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
void downsample_plane_mpeg2(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
void downsample_fields_mpeg2(const std::uint8_t* src, int width, int height, std::uint8_t* dst);

}  // namespace resample

// Host services.
int upsample_mpeg1(Image444* dst, const Image420* src);
int upsample_mpeg2(Image444* dst, const Image420* src);
int downsample_mpeg1(Image420* dst, const Image444* src);
int downsample_mpeg2(Image420* dst, const Image444* src);
void chroma_to_progressive(Image444* img);
void chroma_to_interlaced(Image444* img);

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

// The three rules shared by the kernels. They are written without branches
// and for any signed sample type, so that the row loops vectorise in 16-bit
// lanes; every intermediate value stays within -2400 ... 2400. The tests
// prove them equal to the plain case-by-case rules.

template <typename T>
[[gnu::always_inline]] constexpr T min_of(T a, T b)
{
    return a < b ? a : b;
}

template <typename T>
[[gnu::always_inline]] constexpr T max_of(T a, T b)
{
    return a > b ? a : b;
}

// A neighbour n as seen from the centre c: c itself across a strong edge
// (a difference of 64 or more).
template <typename T>
[[gnu::always_inline]] constexpr T guard(T n, T c)
{
    const T d = static_cast<T>(n - c);
    const T magnitude = d < 0 ? static_cast<T>(-d) : d;
    return magnitude < 64 ? n : c;
}

template <typename T>
[[gnu::always_inline]] constexpr T clamp255(T v)
{
    return min_of<T>(max_of<T>(v, 0), 255);
}

// Integer division truncating toward zero, as C++ divides.
template <typename T>
[[gnu::always_inline]] constexpr T tdiv(T a, T b)
{
    return static_cast<T>(a / b);
}

struct Pair {
    int first;
    int second;
};

// Splits x by step d into (first, second) with first + second == 2x and
// both in 0..255: first is x + d limited to what keeps second in range.
// Valid for the steps the kernels produce (|d| < 128).
template <typename T>
[[gnu::always_inline]] constexpr T split_even_first(T x, T d)
{
    const T low = max_of<T>(0, static_cast<T>(2 * x - 255));
    const T high = min_of<T>(255, static_cast<T>(2 * x));
    return min_of<T>(max_of<T>(static_cast<T>(x + d), low), high);
}

constexpr Pair split_even(int x, int d)
{
    const int first = split_even_first<int>(x, d);
    return {first, 2 * x - first};
}

// Splits x by step d into (near, far) with 3 * near + far == 4x: near is
// x + d, moved by a third of what far would overshoot the range by.
template <typename T>
[[gnu::always_inline]] constexpr T split_3_1_near(T x, T d)
{
    const T up = static_cast<T>(x + d);
    const T far = static_cast<T>(x - 3 * d);
    // Divisions of the sample type itself, which vectorise in 16-bit lanes.
    const T below = far < 0 ? static_cast<T>(static_cast<T>(2 - far) / T{3}) : T{0};
    const T above = far > 255 ? static_cast<T>(static_cast<T>(far - 253) / T{3}) : T{0};
    const T near = static_cast<T>(up - below + above);
    return up < 0 ? T{0} : (up > 255 ? T{255} : near);
}

constexpr Pair split_3_1(int x, int d)
{
    const int near = split_3_1_near<int>(x, d);
    return {near, 4 * x - 3 * near};
}

// The kernels, run through the table of the active instruction-set level
// (resample_dsp.h).
//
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

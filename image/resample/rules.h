// The integer rules the chroma resampling kernels share.
//
// The upsamplers split each 4:2:0 sample into a pair whose weighted mean is
// the sample itself, so the matching downsampler gives it back wherever no
// sample clipped; they ignore neighbours 64 or more levels away (edges).
#pragma once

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

}  // namespace resample

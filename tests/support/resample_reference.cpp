/*
 * Works the chroma resampling rules out one sample at a time, as the reference the optimised
 * kernels are compared with. Each upsampled pair comes from one source sample and a slope d, which
 * is taken from its neighbours after guard has dropped any neighbour across a hard edge.
 * split_even and split_3_1 keep the pair's sum, or its 3:1 weighted sum, equal to the source while
 * moving values into 0..255. The column functions rewrite a row-major Plane of the given width in
 * place. downsample builds the half-size input that these rules start from.
 */
#include "tests/support/resample_reference.h"


namespace reference {

namespace {

// A neighbour n that differs from the centre c by 64 or more is replaced by c, so it adds no
// slope: guard(200, 100) gives 100.
int guard(int n, int c)
{
    return (n - c >= 64 || c - n >= 64) ? c : n;
}

int clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

// The pair always sums to 2x; when x+d or x−d would leave 0..255, that value is pinned to the
// bound and the other takes the rest: x=250, d=10 gives {255, 245}.
Split split_even(int x, int d)
{
    if (x + d < 0)
        return {0, 2 * x};
    if (x + d > 255)
        return {255, 2 * x - 255};
    if (x - d < 0)
        return {2 * x, 0};
    if (x - d > 255)
        return {2 * x - 255, 255};
    return {x + d, x - d};
}

// Rounds toward minus infinity where C++ truncates: floor_div(-7, 3) is -3, while -7/3 is -2.
int floor_div(int a, int b)
{
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Keeps 3*first + second equal to 4x; the nominal pair is x+d and x−3d.
Split split_3_1(int x, int d)
{
    if (x + d < 0)
        return {0, 4 * x};
    if (x + d > 255)
        return {255, 4 * x - 765};
    const int f = x - 3 * d;
    // Lowering the near value by floor((2−f)/3) brings the far value into 0..2: x=10, d=5 gives
    // f=−5, near 15−2=13 and far 40−39=1.
    if (f < 0) {
        const int near = x + d - floor_div(2 - f, 3);
        return {near, 4 * x - 3 * near};
    }
    // Raising the near value by floor((f−253)/3) brings the far value into 253..255.
    if (f > 255) {
        const int near = x + d + floor_div(f - 253, 3);
        return {near, 4 * x - 3 * near};
    }
    return {x + d, f};
}

namespace {

// Clamps the index to the ends, so edge samples repeat past the start and end.
int at(const std::vector<int>& v, int i)
{
    const int n = static_cast<int>(v.size());
    return v[static_cast<std::size_t>(i < 0 ? 0 : (i >= n ? n - 1 : i))];
}

std::uint8_t& px(Plane& p, int width, int row, int col)
{
    return p[static_cast<std::size_t>(row * width + col)];
}

std::vector<int> column(Plane& p, int width, int col, int first_row, int step, int count)
{
    std::vector<int> v;
    for (int k = 0; k < count; ++k)
        v.push_back(px(p, width, first_row + k * step, col));
    return v;
}

// Each s[j] becomes rows 2j and 2j+1; d is the rounded eighth of the upper minus the lower
// neighbour, so with 100 above, 60 below and s[j]=80, d=(40+4)/8=5 and the rows get 85 and 75.
void write_progressive(Plane& p, int width, int col, const std::vector<int>& s)
{
    for (int j = 0; j < static_cast<int>(s.size()); ++j) {
        const int d = (guard(at(s, j - 1), s[j]) - guard(at(s, j + 1), s[j]) + 4) / 8;
        const auto pair = split_even(s[j], d);
        px(p, width, 2 * j, col) = static_cast<std::uint8_t>(pair.first);
        px(p, width, 2 * j + 1, col) = static_cast<std::uint8_t>(pair.second);
    }
}

// The top-field sample k goes to row 4k (its near row) and row 4k+2; the bottom-field sample goes
// to row 4k+3 (near) and row 4k+1. The bottom slope takes next minus previous, the mirror of the
// top's.
void write_interlaced(Plane& p, int width, int col, const std::vector<int>& t, const std::vector<int>& b)
{
    for (int k = 0; k < static_cast<int>(t.size()); ++k) {
        const int d = (guard(at(t, k - 1), t[k]) - guard(at(t, k + 1), t[k]) + 8) / 16;
        const auto top = split_3_1(t[k], d);
        const int e = (guard(at(b, k + 1), b[k]) - guard(at(b, k - 1), b[k]) + 8) / 16;
        const auto bottom = split_3_1(b[k], e);
        px(p, width, 4 * k, col) = static_cast<std::uint8_t>(top.first);
        px(p, width, 4 * k + 2, col) = static_cast<std::uint8_t>(top.second);
        px(p, width, 4 * k + 3, col) = static_cast<std::uint8_t>(bottom.first);
        px(p, width, 4 * k + 1, col) = static_cast<std::uint8_t>(bottom.second);
    }
}

}  // namespace

Plane upsample_row_mpeg1(const Plane& src)
{
    std::vector<int> s(src.begin(), src.end());
    const int n = static_cast<int>(s.size());
    Plane out(static_cast<std::size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        const int b = s[static_cast<std::size_t>(i)];
        const int d = (guard(at(s, i - 1), b) - guard(at(s, i + 1), b) + 4) / 8;
        const auto pair = split_even(b, d);
        out[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(pair.first);
        out[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(pair.second);
    }
    return out;
}

// Even outputs copy the source; each odd one moves from b toward the next sample m by a four-tap
// term, clamped. The sample after m is guarded against m, not b. A flat row gives (0+8)/16=0, so
// it comes out unchanged.
Plane upsample_row_mpeg2(const Plane& src)
{
    std::vector<int> s(src.begin(), src.end());
    const int n = static_cast<int>(s.size());
    Plane out(static_cast<std::size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        const int b = s[static_cast<std::size_t>(i)];
        const int l = guard(at(s, i - 1), b);
        const int m = guard(at(s, i + 1), b);
        const int q = guard(at(s, i + 2), m);
        out[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(b);
        out[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(clamp255(b + (9 * m - 7 * b - l - q + 8) / 16));
    }
    return out;
}

void upsample_columns_progressive(Plane& plane, int width, int height)
{
    // The source samples sit in the even rows; column copies them before write_progressive
    // overwrites those rows.
    for (int x = 0; x < width; ++x)
        write_progressive(plane, width, x, column(plane, width, x, 0, 2, height / 2));
}

void upsample_columns_interlaced(Plane& plane, int width, int height)
{
    for (int x = 0; x < width; ++x) {
        // The top field sits in rows 4k and the bottom field in rows 4k+2; both are copied before
        // any row is written.
        const auto t = column(plane, width, x, 0, 4, height / 4);
        const auto b = column(plane, width, x, 2, 4, height / 4);
        write_interlaced(plane, width, x, t, b);
    }
}

void columns_to_progressive(Plane& plane, int width, int height)
{
    for (int x = 0; x < width; ++x) {
        std::vector<int> s;
        for (int k = 0; k < height / 4; ++k) {
            // Each four-row group gives two progressive samples by 3:1 weighting, rounded: rows
            // 4k=100 and 4k+2=60 give (300+60+2)>>2=90.
            s.push_back((3 * px(plane, width, 4 * k, x) + px(plane, width, 4 * k + 2, x) + 2) >> 2);
            s.push_back((px(plane, width, 4 * k + 1, x) + 3 * px(plane, width, 4 * k + 3, x) + 2) >> 2);
        }
        write_progressive(plane, width, x, s);
    }
}

void columns_to_interlaced(Plane& plane, int width, int height)
{
    for (int x = 0; x < width; ++x) {
        std::vector<int> t;
        std::vector<int> b;
        for (int j = 0; j < height / 2; ++j) {
            // Each row pair is averaged, rounding up, and the samples alternate between the top
            // and the bottom field.
            const int p = (px(plane, width, 2 * j, x) + px(plane, width, 2 * j + 1, x) + 1) >> 1;
            (j % 2 == 0 ? t : b).push_back(p);
        }
        write_interlaced(plane, width, x, t, b);
    }
}

// Halves both sides. A progressive mpeg1 plane averages each 2x2 block, so 10, 20, 30, 40 gives
// (100+2)>>2=25; otherwise only the left column's two rows are used. Interlaced output rows
// alternate fields: even k weights rows 4g and 4g+2 3:1, odd k weights rows 4g+1 and 4g+3 1:3.
Plane downsample(const Plane& src, int width, int height, bool mpeg1, bool interlaced)
{
    const int cw = width / 2;
    Plane out(static_cast<std::size_t>(cw * (height / 2)));
    auto p = [&](int r, int c) { return static_cast<int>(src[static_cast<std::size_t>(r * width + c)]); };
    for (int k = 0; k < height / 2; ++k) {
        for (int i = 0; i < cw; ++i) {
            int v = 0;
            if (!interlaced) {
                v = mpeg1 ? (p(2 * k, 2 * i) + p(2 * k, 2 * i + 1) + p(2 * k + 1, 2 * i) + p(2 * k + 1, 2 * i + 1) + 2) >> 2
                          : (p(2 * k, 2 * i) + p(2 * k + 1, 2 * i) + 1) >> 1;
            } else {
                const int g = k / 2;
                if (k % 2 == 0)
                    v = mpeg1 ? (3 * (p(4 * g, 2 * i) + p(4 * g, 2 * i + 1)) + p(4 * g + 2, 2 * i) + p(4 * g + 2, 2 * i + 1) + 4) >> 3
                              : (3 * p(4 * g, 2 * i) + p(4 * g + 2, 2 * i) + 2) >> 2;
                else
                    v = mpeg1 ? (p(4 * g + 1, 2 * i) + p(4 * g + 1, 2 * i + 1) + 3 * (p(4 * g + 3, 2 * i) + p(4 * g + 3, 2 * i + 1)) + 4) >> 3
                              : (p(4 * g + 1, 2 * i) + 3 * p(4 * g + 3, 2 * i) + 2) >> 2;
            }
            out[static_cast<std::size_t>(k * cw + i)] = static_cast<std::uint8_t>(v);
        }
    }
    return out;
}

}  // namespace reference

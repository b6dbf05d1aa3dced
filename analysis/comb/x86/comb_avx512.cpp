// The comb count at the AVX-512 level, with 16-bit multiply-adds: each sums
// two of a pixel's three products, from its (Y, Cb) and (Cr, 0) pairs.
#include <immintrin.h>

#include "analysis/comb/kernels.h"

namespace analysis {

namespace {

using Vec = __m512i;

// Zero-extends 32 bytes to 32 unsigned 16-bit lanes, so that a difference of two widened rows
// (-255 ... 255) fits the signed 16-bit multiply-adds.
Vec widened(const std::uint8_t* p)
{
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// The three differences of one pair of rows, as (Y, Cb) and (Cr, 0) pairs.
struct Pairs {
    // Unpacking works inside each 128-bit lane, so low holds pixels 0-3, 8-11, 16-19 and 24-27 of
    // the 32 and high holds the rest; the count does not depend on their order.
    Vec low_yb, low_r, high_yb, high_r;
};

Pairs pairs(Vec y, Vec b, Vec r)
{
    const Vec zero = _mm512_setzero_si512();
    return {_mm512_unpacklo_epi16(y, b), _mm512_unpacklo_epi16(r, zero), _mm512_unpackhi_epi16(y, b),
            _mm512_unpackhi_epi16(r, zero)};
}

// Per 32-bit lane, the three-plane dot product: y·y + b·b from the first madd plus r·r + 0·0 from
// the second, at most 3 x 255² = 195075, so it cannot overflow.
Vec dot(Vec u1, Vec u2, Vec v1, Vec v2)
{
    return _mm512_add_epi32(_mm512_madd_epi16(u1, v1), _mm512_madd_epi16(u2, v2));
}

// Comb pixels among the sixteen whose pairs these are.
int comb_pixels(Vec a1, Vec a2, Vec b1, Vec b2, Vec c1, Vec c2, Vec threshold)
{
    // A pixel counts only when all five tests hold: a·b > -4, b·c < 4, and the squared length of
    // each of a, b and c exceeds the threshold; bit i of the mask is pixel i.
    const __mmask16 comb = _mm512_cmpgt_epi32_mask(dot(a1, a2, b1, b2), _mm512_set1_epi32(-4)) &
                           _mm512_cmplt_epi32_mask(dot(b1, b2, c1, c2), _mm512_set1_epi32(4)) &
                           _mm512_cmpgt_epi32_mask(dot(a1, a2, a1, a2), threshold) &
                           _mm512_cmpgt_epi32_mask(dot(b1, b2, b1, b2), threshold) &
                           _mm512_cmpgt_epi32_mask(dot(c1, c2, c1, c2), threshold);
    return __builtin_popcount(static_cast<unsigned>(comb));
}

int count_comb_row_avx512(const CombRows& rows, int width, int threshold)
{
    constexpr int kLanes = 32;
    const Vec limit = _mm512_set1_epi32(threshold);
    int count = 0;
    int x = 0;
    for (; x + kLanes <= width; x += kLanes) {
        Vec p0[3];
        Vec q1[3];
        Vec p2[3];
        Vec q3[3];
        for (std::size_t k = 0; k < 3; ++k) {
            p0[k] = widened(rows.p0[k] + x);
            q1[k] = widened(rows.q1[k] + x);
            p2[k] = widened(rows.p2[k] + x);
            q3[k] = widened(rows.q3[k] + x);
        }
        // a = p0 - q1, b = p2 - q1 and c = q3 - p2, taken plane by plane.
        const Pairs a = pairs(_mm512_sub_epi16(p0[0], q1[0]), _mm512_sub_epi16(p0[1], q1[1]),
                              _mm512_sub_epi16(p0[2], q1[2]));
        const Pairs b = pairs(_mm512_sub_epi16(p2[0], q1[0]), _mm512_sub_epi16(p2[1], q1[1]),
                              _mm512_sub_epi16(p2[2], q1[2]));
        const Pairs c = pairs(_mm512_sub_epi16(q3[0], p2[0]), _mm512_sub_epi16(q3[1], p2[1]),
                              _mm512_sub_epi16(q3[2], p2[2]));
        count += comb_pixels(a.low_yb, a.low_r, b.low_yb, b.low_r, c.low_yb, c.low_r, limit);
        count += comb_pixels(a.high_yb, a.high_r, b.high_yb, b.high_r, c.high_yb, c.high_r, limit);
    }
    // The last width % 32 pixels, or the whole row when it is narrower than 32, go to the generic
    // kernel on the rows shifted by x.
    if (x < width)
        count += kernels::count_comb_row(kernels::shifted(rows, x), width - x, threshold);
    return count;
}

}  // namespace

void CombKernels::Avx512::write(CombDsp& dsp)
{
    // Only count_comb_row is set; the table's other entries are left as they are.
    dsp.count_comb_row = count_comb_row_avx512;
}

}  // namespace analysis

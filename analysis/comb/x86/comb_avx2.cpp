// The comb count at the AVX2 level, with 16-bit multiply-adds: each sums
// two of a pixel's three products, from its (Y, Cb) and (Cr, 0) pairs.
#include <immintrin.h>

#include "analysis/comb/kernels.h"

namespace analysis {

namespace {

// Loads exactly 16 bytes as 16-bit lanes, so the caller keeps x + 16 <= width.
__m256i widened(const std::uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The three differences of one pair of rows, as (Y, Cb) and (Cr, 0) pairs.
struct Pairs {
    // Unpacks stay inside 128-bit halves, so low holds pixels 0-3 and 8-11 and high 4-7 and 12-15;
    // only the count is kept, so the order never needs restoring.
    __m256i low_yb, low_r, high_yb, high_r;
};

Pairs pairs(__m256i y, __m256i b, __m256i r)
{
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi16(y, b), _mm256_unpacklo_epi16(r, zero), _mm256_unpackhi_epi16(y, b),
            _mm256_unpackhi_epi16(r, zero)};
}

// Per 32-bit lane, the (Y, Cb) madd plus the (Cr, 0) madd give one pixel's three-plane dot
// product.
__m256i dot(__m256i u1, __m256i u2, __m256i v1, __m256i v2)
{
    return _mm256_add_epi32(_mm256_madd_epi16(u1, v1), _mm256_madd_epi16(u2, v2));
}

// Comb pixels among the eight whose pairs these are.
int comb_pixels(__m256i a1, __m256i a2, __m256i b1, __m256i b2, __m256i c1, __m256i c2, __m256i threshold)
{
    // On integers, > -4 is the reference's >= -3.
    const __m256i above_floor = _mm256_cmpgt_epi32(dot(a1, a2, b1, b2), _mm256_set1_epi32(-4));
    // 4 > v is the reference's <= 3.
    const __m256i below_ceiling = _mm256_cmpgt_epi32(_mm256_set1_epi32(4), dot(b1, b2, c1, c2));
    const __m256i strong = _mm256_and_si256(
        _mm256_cmpgt_epi32(dot(a1, a2, a1, a2), threshold),
        _mm256_and_si256(_mm256_cmpgt_epi32(dot(b1, b2, b1, b2), threshold),
                         _mm256_cmpgt_epi32(dot(c1, c2, c1, c2), threshold)));
    const __m256i comb = _mm256_and_si256(_mm256_and_si256(above_floor, below_ceiling), strong);
    // movemask_ps takes the sign bit of each 32-bit lane, one bit per pixel for eight pixels, set
    // where combed.
    return __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(comb))));
}

int count_comb_row_avx2(const CombRows& rows, int width, int threshold)
{
    constexpr int kLanes = 16;
    const __m256i limit = _mm256_set1_epi32(threshold);
    int count = 0;
    int x = 0;
    for (; x + kLanes <= width; x += kLanes) {
        __m256i p0[3];
        __m256i q1[3];
        __m256i p2[3];
        __m256i q3[3];
        for (std::size_t k = 0; k < 3; ++k) {
            p0[k] = widened(rows.p0[k] + x);
            q1[k] = widened(rows.q1[k] + x);
            p2[k] = widened(rows.p2[k] + x);
            q3[k] = widened(rows.q3[k] + x);
        }
        // The three steps are formed as in the reference; widened 8-bit values make each
        // difference, -255 ... 255, exact in 16 bits.
        const Pairs a = pairs(_mm256_sub_epi16(p0[0], q1[0]), _mm256_sub_epi16(p0[1], q1[1]),
                              _mm256_sub_epi16(p0[2], q1[2]));
        const Pairs b = pairs(_mm256_sub_epi16(p2[0], q1[0]), _mm256_sub_epi16(p2[1], q1[1]),
                              _mm256_sub_epi16(p2[2], q1[2]));
        const Pairs c = pairs(_mm256_sub_epi16(q3[0], p2[0]), _mm256_sub_epi16(q3[1], p2[1]),
                              _mm256_sub_epi16(q3[2], p2[2]));
        count += comb_pixels(a.low_yb, a.low_r, b.low_yb, b.low_r, c.low_yb, c.low_r, limit);
        count += comb_pixels(a.high_yb, a.high_r, b.high_yb, b.high_r, c.high_yb, c.high_r, limit);
    }
    // The final width mod 16 pixels go through the plain loop on shifted rows.
    if (x < width)
        count += kernels::count_comb_row(kernels::shifted(rows, x), width - x, threshold);
    return count;
}

}  // namespace

void CombKernels::Avx2::write(CombDsp& dsp)
{
    // Avx2 lists this one entry, the only one the table has.
    dsp.count_comb_row = count_comb_row_avx2;
}

}  // namespace analysis

// The area search at the AVX2 level: 32 pixels a step in byte lanes. Every
// test is one of unsigned bytes: differences as saturated subtractions both
// ways, signs as "which is larger", and 2 x field < smallest as
// (smallest - field) - field > 0 with saturation.
#include <immintrin.h>

#include "analysis/repair/kernels.h"

namespace analysis {

namespace {

__m256i load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__m256i absolute_difference(__m256i x, __m256i y)
{
    return _mm256_or_si256(_mm256_subs_epu8(x, y), _mm256_subs_epu8(y, x));
}

// All ones where the byte is not zero.
__m256i nonzero(__m256i v)
{
    return _mm256_xor_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
}

// All ones where x > y (unsigned).
__m256i above(__m256i x, __m256i y)
{
    return nonzero(_mm256_subs_epu8(x, y));
}

int area_row_avx2(const AreaRows& rows, int width, int step, std::uint8_t* history, std::uint8_t* counts)
{
    const __m256i step_v = _mm256_set1_epi8(static_cast<char>(std::clamp(step, 0, 255)));
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i three = _mm256_set1_epi8(3);
    int total = 0;
    int x = 0;
    // Steps outside 0 ... 255 are left to the generic code.
    if (step >= 0 && step <= 255) {
        for (; x + 32 <= width; x += 32) {
            const __m256i r0 = load(rows.r0 + x);
            const __m256i r1 = load(rows.r1 + x);
            const __m256i r2 = load(rows.r2 + x);
            const __m256i r3 = load(rows.r3 + x);
            const __m256i a = absolute_difference(r0, r1);
            const __m256i b = absolute_difference(r2, r1);
            const __m256i c = absolute_difference(r3, r2);
            const __m256i smallest = _mm256_min_epu8(_mm256_min_epu8(a, b), c);
            const __m256i field = _mm256_max_epu8(absolute_difference(r2, r0), absolute_difference(r3, r1));
            const __m256i r0_up = above(r0, r1);
            const __m256i r2_up = above(r2, r1);
            const __m256i r3_up = above(r3, r2);
            // r0 and r2 on one side of r1; r3 against r2 the other way than r2 against r1.
            const __m256i alternate = _mm256_andnot_si256(_mm256_xor_si256(r0_up, r2_up), _mm256_xor_si256(r2_up, r3_up));
            const __m256i big = above(smallest, step_v);
            const __m256i smooth = nonzero(_mm256_subs_epu8(_mm256_subs_epu8(smallest, field), field));
            const __m256i flag = _mm256_and_si256(_mm256_and_si256(alternate, _mm256_and_si256(big, smooth)), one);
            std::uint8_t* h = history + x;
            const __m256i old = load(h);
            const __m256i counted = _mm256_and_si256(flag, old);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(h),
                                _mm256_and_si256(_mm256_or_si256(_mm256_add_epi8(old, old), flag), three));
            const __m256i sums = _mm256_sad_epu8(counted, _mm256_setzero_si256());
            const int first = _mm256_extract_epi32(sums, 0) + _mm256_extract_epi32(sums, 2);
            const int second = _mm256_extract_epi32(sums, 4) + _mm256_extract_epi32(sums, 6);
            counts[x / kRepairBlockWidth] = static_cast<std::uint8_t>(counts[x / kRepairBlockWidth] + first);
            counts[x / kRepairBlockWidth + 1] = static_cast<std::uint8_t>(counts[x / kRepairBlockWidth + 1] + second);
            total += first + second;
        }
    }
    if (x < width)
        total += kernels::area_row(kernels::shifted(rows, x), width - x, step, history + x, counts + x / kRepairBlockWidth);
    return total;
}

}  // namespace

void RepairKernels::Avx2::write(RepairDsp& dsp)
{
    dsp.area_row = area_row_avx2;
}

}  // namespace analysis

// The mask totals of a row with AVX2: sums of absolute differences against
// zero add up 8 bytes at a time, the masked pixels and their luma.
#include <immintrin.h>

#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/x86/avx2.h"

namespace dodavorad {

RowTotals row_totals_avx2(const std::uint8_t* m, const std::uint8_t* y, int width)
{
    using Vec = __m256i;
    const Vec zero = _mm256_setzero_si256();
    Vec masked = zero;
    Vec luma = zero;
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const Vec marks = _mm256_loadu_si256(reinterpret_cast<const Vec*>(m + x));
        const Vec values = _mm256_loadu_si256(reinterpret_cast<const Vec*>(y + x));
        // Mask bytes are 0 or 1: their negation keeps or clears a value.
        const Vec kept = _mm256_and_si256(values, _mm256_sub_epi8(zero, marks));
        masked = _mm256_add_epi64(masked, _mm256_sad_epu8(marks, zero));
        luma = _mm256_add_epi64(luma, _mm256_sad_epu8(kept, zero));
    }
    alignas(32) std::int64_t lanes[2][4];
    _mm256_store_si256(reinterpret_cast<Vec*>(lanes[0]), masked);
    _mm256_store_si256(reinterpret_cast<Vec*>(lanes[1]), luma);
    const RowTotals rest = kernels::row_totals(m + x, y + x, width - x);
    return {static_cast<std::int32_t>(lanes[0][0] + lanes[0][1] + lanes[0][2] + lanes[0][3] + rest.masked),
            static_cast<std::int32_t>(lanes[1][0] + lanes[1][1] + lanes[1][2] + lanes[1][3] + rest.luma)};
}

}  // namespace dodavorad

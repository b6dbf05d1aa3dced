// The counting kernel with AVX2: v <= t as max(v, t) == t, whose all-ones
// result subtracted adds 1.
#include <immintrin.h>

#include "modules/dodavorad/x86/avx2.h"

namespace dodavorad {

void count_blocks_avx2(const std::uint8_t* values, std::size_t blocks, const Thresholds& thresholds,
                       CountLanes& lanes)
{
    // Four thresholds at a time keep their limits and counts (two vectors
    // per block of 64) in registers; the blocks, at most 16 KiB, are read
    // from the first-level cache once per group.
    constexpr std::size_t kGroup = 4;
    for (std::size_t first = 0; first < kThresholds; first += kGroup) {
        __m256i limit[kGroup];
        __m256i low[kGroup];
        __m256i high[kGroup];
        for (std::size_t t = 0; t < kGroup; ++t) {
            limit[t] = _mm256_set1_epi8(static_cast<char>(thresholds[first + t]));
            low[t] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[first + t].data()));
            high[t] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[first + t].data() + 32));
        }
        const std::uint8_t* block = values;
        for (std::size_t b = 0; b < blocks; ++b, block += kCountLanes) {
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
            for (std::size_t t = 0; t < kGroup; ++t) {
                low[t] = _mm256_sub_epi8(low[t], _mm256_cmpeq_epi8(_mm256_max_epu8(v0, limit[t]), limit[t]));
                high[t] = _mm256_sub_epi8(high[t], _mm256_cmpeq_epi8(_mm256_max_epu8(v1, limit[t]), limit[t]));
            }
        }
        for (std::size_t t = 0; t < kGroup; ++t) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[first + t].data()), low[t]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[first + t].data() + 32), high[t]);
        }
    }
}

}  // namespace dodavorad

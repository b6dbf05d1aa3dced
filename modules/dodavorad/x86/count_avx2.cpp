// The counting kernel with AVX2. Values and thresholds with their top bit
// flipped compare as signed bytes in the order of the unsigned ones, so
// v > t is one compare; each lane starts from the number of blocks and
// adds the all-ones (-1) of every value above the threshold.
#include <immintrin.h>

#include "modules/dodavorad/x86/avx2.h"

namespace dodavorad {

void count_blocks_avx2(const std::uint8_t* values, std::size_t blocks, const Thresholds& thresholds, int groups,
                       CountLanes& lanes)
{
    // Four thresholds at a time keep their limits and counts (two vectors
    // per block of 64) in registers; the blocks, at most 16 KiB, are read
    // from the first-level cache once per group.
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    // Blocks modulo 256: the lanes are bytes, and their counts never exceed 255.
    const __m256i all_blocks = _mm256_set1_epi8(static_cast<char>(blocks & 0xFF));
    const auto used = static_cast<std::size_t>(groups) * kThresholdGroup;
    for (std::size_t first = 0; first < used; first += kThresholdGroup) {
        __m256i limit[kThresholdGroup];
        __m256i low[kThresholdGroup];
        __m256i high[kThresholdGroup];
        for (std::size_t t = 0; t < kThresholdGroup; ++t) {
            limit[t] = _mm256_set1_epi8(static_cast<char>(thresholds[first + t] ^ 0x80));
            low[t] = _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[first + t].data())),
                                     all_blocks);
            high[t] = _mm256_add_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[first + t].data() + 32)), all_blocks);
        }
        const std::uint8_t* block = values;
        for (std::size_t b = 0; b < blocks; ++b, block += kCountLanes) {
            const __m256i v0 = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block)), flip);
            const __m256i v1 = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32)), flip);
            for (std::size_t t = 0; t < kThresholdGroup; ++t) {
                low[t] = _mm256_add_epi8(low[t], _mm256_cmpgt_epi8(v0, limit[t]));
                high[t] = _mm256_add_epi8(high[t], _mm256_cmpgt_epi8(v1, limit[t]));
            }
        }
        for (std::size_t t = 0; t < kThresholdGroup; ++t) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[first + t].data()), low[t]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[first + t].data() + 32), high[t]);
        }
    }
}

}  // namespace dodavorad

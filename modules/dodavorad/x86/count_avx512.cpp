// The counting kernel with AVX-512: one compare into a mask and one masked
// subtract of -1 per threshold and 64 values.
#include <immintrin.h>

#include "modules/dodavorad/x86/avx512.h"

namespace dodavorad {

void count_blocks_avx512(const std::uint8_t* values, std::size_t blocks,
                                                            const Thresholds& thresholds, CountLanes& lanes)
{
    // Eight thresholds at a time keep their limits and counts in registers
    // (sixteen of each would not fit); the blocks, at most 16 KiB, are read
    // twice from the first-level cache.
    constexpr std::size_t kGroup = 8;
    const __m512i minus_one = _mm512_set1_epi8(-1);
    for (std::size_t first = 0; first < kThresholds; first += kGroup) {
        __m512i limit[kGroup];
        __m512i count[kGroup];
        for (std::size_t t = 0; t < kGroup; ++t) {
            limit[t] = _mm512_set1_epi8(static_cast<char>(thresholds[first + t]));
            count[t] = _mm512_loadu_si512(lanes[first + t].data());
        }
        const std::uint8_t* block = values;
        for (std::size_t b = 0; b < blocks; ++b, block += kCountLanes) {
            const __m512i v = _mm512_loadu_si512(block);
            for (std::size_t t = 0; t < kGroup; ++t)
                count[t] = _mm512_mask_sub_epi8(count[t], _mm512_cmple_epu8_mask(v, limit[t]), count[t], minus_one);
        }
        for (std::size_t t = 0; t < kGroup; ++t)
            _mm512_storeu_si512(lanes[first + t].data(), count[t]);
    }
}

}  // namespace dodavorad

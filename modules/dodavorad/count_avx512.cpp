// The counting kernel with AVX-512: one compare into a mask and one masked
// subtract of -1 per threshold and 64 values.
#include <immintrin.h>

#include "modules/dodavorad/count.h"

namespace dodavorad {

// Checks the running CPU for AVX-512BW so that this kernel is chosen only where it can run.
bool count_kernel_available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw");
}

// Counts stay in registers for the whole call. The compare masks the lanes whose value is <= the
// threshold, and the masked subtract of -1 adds 1 there; byte counts are why at most
// kMaxPendingBlocks blocks may be pending.
[[gnu::target("avx512f,avx512bw")]] void count_blocks_avx512(const std::uint8_t* values, std::size_t blocks,
                                                            const Thresholds& thresholds, CountLanes& lanes)
{
    __m512i limit[kThresholds];
    __m512i count[kThresholds];
    for (std::size_t t = 0; t < kThresholds; ++t) {
        limit[t] = _mm512_set1_epi8(static_cast<char>(thresholds[t]));
        count[t] = _mm512_loadu_si512(lanes[t].data());
    }
    const __m512i minus_one = _mm512_set1_epi8(-1);
    for (std::size_t b = 0; b < blocks; ++b, values += kCountLanes) {
        const __m512i v = _mm512_loadu_si512(values);
        for (std::size_t t = 0; t < kThresholds; ++t)
            count[t] = _mm512_mask_sub_epi8(count[t], _mm512_cmple_epu8_mask(v, limit[t]), count[t], minus_one);
    }
    for (std::size_t t = 0; t < kThresholds; ++t)
        _mm512_storeu_si512(lanes[t].data(), count[t]);
}

}  // namespace dodavorad

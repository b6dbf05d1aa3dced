// The counting kernel with AVX-512: one compare into a mask and one masked
// subtract of -1 per threshold and 64 values.
#include <immintrin.h>

#include <array>

#include "modules/dodavorad/x86/avx512.h"

namespace dodavorad {

namespace {

template <std::size_t Group>
void count_group(const std::uint8_t* values, std::size_t blocks, const std::uint8_t* thresholds,
                 std::array<std::uint8_t, kCountLanes>* lanes)
{
    const __m512i minus_one = _mm512_set1_epi8(-1);
    __m512i limit[Group];
    __m512i count[Group];
    for (std::size_t t = 0; t < Group; ++t) {
        limit[t] = _mm512_set1_epi8(static_cast<char>(thresholds[t]));
        count[t] = _mm512_loadu_si512(lanes[t].data());
    }
    const std::uint8_t* block = values;
    for (std::size_t b = 0; b < blocks; ++b, block += kCountLanes) {
        const __m512i v = _mm512_loadu_si512(block);
        for (std::size_t t = 0; t < Group; ++t)
            count[t] = _mm512_mask_sub_epi8(count[t], _mm512_cmple_epu8_mask(v, limit[t]), count[t], minus_one);
    }
    for (std::size_t t = 0; t < Group; ++t)
        _mm512_storeu_si512(lanes[t].data(), count[t]);
}

}  // namespace

void count_blocks_avx512(const std::uint8_t* values, std::size_t blocks, const Thresholds& thresholds, int groups,
                         CountLanes& lanes)
{
    // Eight thresholds at a time keep their limits and counts in registers
    // (sixteen of each would not fit); the blocks, at most 16 KiB, are read
    // from the first-level cache once per eight.
    const auto used = static_cast<std::size_t>(groups) * kThresholdGroup;
    std::size_t first = 0;
    for (; first + 2 * kThresholdGroup <= used; first += 2 * kThresholdGroup)
        count_group<2 * kThresholdGroup>(values, blocks, thresholds.data() + first, lanes.data() + first);
    if (first < used)
        count_group<kThresholdGroup>(values, blocks, thresholds.data() + first, lanes.data() + first);
}

}  // namespace dodavorad

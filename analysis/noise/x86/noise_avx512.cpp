// The noise detection's kernels with AVX-512: the brightness by
// multiply-adds of 16-bit pairs and roots in floats; the counts by one
// compare into a mask and one masked subtract of -1 per threshold and 64
// values; the column erosion compiled with AVX-512 flags (0.9 of the time
// of AVX2's on 1080p rows). The other entries are AVX2's (noise/dsp.h).
// GCC 12's unmasked AVX-512 conversions pass an undefined vector as the
// merge source, which its own uninitialised-use warnings then flag.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "analysis/noise/kernels.h"

namespace analysis {

namespace {

using Vec = __m512i;

// 2 x value - 256 for 32 chroma bytes, in 16-bit lanes.
inline Vec centred(__m256i chroma)
{
    return _mm512_sub_epi16(_mm512_slli_epi16(_mm512_cvtepu8_epi16(chroma), 1), _mm512_set1_epi16(256));
}

// floor(sqrt(v / 3)) of 16 sums, as root_of_third: v times the float
// nearest 1/3, rounded root, truncated.
inline Vec root_of_third(Vec v)
{
    const __m512 third = _mm512_set1_ps(1.0F / 3.0F);
    return _mm512_cvttps_epi32(_mm512_sqrt_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(v), third)));
}

// Brightness of 32 pixels in 16-bit lanes. Y^2 + (2Cr-256)^2 is one
// multiply-add of (Y, Cr') pairs with themselves, (2Cb-256)^2 another of
// (Cb', 0) pairs; the unpacks and the final pack undo each other's order.
inline Vec brightness32(__m256i y, __m256i cb, __m256i cr)
{
    const Vec luma = _mm512_cvtepu8_epi16(y);
    const Vec red = centred(cr);
    const Vec blue = centred(cb);
    const Vec zero = _mm512_setzero_si512();
    const Vec lo_pairs = _mm512_unpacklo_epi16(luma, red);
    const Vec hi_pairs = _mm512_unpacklo_epi16(blue, zero);
    const Vec lo = _mm512_add_epi32(_mm512_madd_epi16(lo_pairs, lo_pairs), _mm512_madd_epi16(hi_pairs, hi_pairs));
    const Vec lo_pairs2 = _mm512_unpackhi_epi16(luma, red);
    const Vec hi_pairs2 = _mm512_unpackhi_epi16(blue, zero);
    const Vec hi = _mm512_add_epi32(_mm512_madd_epi16(lo_pairs2, lo_pairs2), _mm512_madd_epi16(hi_pairs2, hi_pairs2));
    return _mm512_packs_epi32(root_of_third(lo), root_of_third(hi));
}

inline __m256i half(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

void brightness_avx512(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n,
                       std::uint8_t* out)
{
    const std::size_t blocks = n / 64;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t at = b * 64;
        const Vec first = brightness32(half(y + at), half(cb + at), half(cr + at));
        const Vec second = brightness32(half(y + at + 32), half(cb + at + 32), half(cr + at + 32));
        // packus works per 128-bit lane: the permute puts the 64 bytes back
        // in pixel order.
        const Vec packed = _mm512_packus_epi16(first, second);
        const Vec order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
        _mm512_storeu_si512(out + at, _mm512_permutexvar_epi64(order, packed));
    }
    const std::size_t done = blocks * 64;
    kernels::brightness(y + done, cb + done, cr + done, n - done, out + done);
}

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

}  // namespace

void NoiseKernels::Avx512::write(NoiseDsp& dsp)
{
    dsp.brightness = brightness_avx512;
    dsp.count_blocks = count_blocks_avx512;
    dsp.erode_columns = kernels::erode_columns;
}

}  // namespace analysis

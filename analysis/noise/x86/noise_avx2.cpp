// The noise detection's kernels with AVX2: the brightness by multiply-adds
// of 16-bit pairs and roots in floats, as the AVX-512 one; the counts by one
// signed compare of bit-flipped values and one add per threshold; the mask
// totals by sums of absolute differences.
#include <immintrin.h>

#include "analysis/noise/kernels.h"

namespace analysis {

namespace {

using Vec = __m256i;

// 2 x value - 256 for 16 chroma bytes, in 16-bit lanes.
Vec centred(__m128i chroma)
{
    return _mm256_sub_epi16(_mm256_slli_epi16(_mm256_cvtepu8_epi16(chroma), 1), _mm256_set1_epi16(256));
}

// floor(sqrt(v / 3)) of 8 sums, as root_of_third: v times the float
// nearest 1/3, rounded root, truncated.
Vec root_of_third(Vec v)
{
    const __m256 third = _mm256_set1_ps(1.0F / 3.0F);
    return _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(v), third)));
}

// Brightness of 16 pixels in 16-bit lanes. Y^2 + (2Cr-256)^2 is one
// multiply-add of (Y, Cr') pairs with themselves, (2Cb-256)^2 another of
// (Cb', 0) pairs; the unpacks and the pack undo each other's order.
Vec brightness16(__m128i y, __m128i cb, __m128i cr)
{
    const Vec luma = _mm256_cvtepu8_epi16(y);
    const Vec red = centred(cr);
    const Vec blue = centred(cb);
    const Vec zero = _mm256_setzero_si256();
    const Vec pairs_lo = _mm256_unpacklo_epi16(luma, red);
    const Vec blue_lo = _mm256_unpacklo_epi16(blue, zero);
    const Vec lo = _mm256_add_epi32(_mm256_madd_epi16(pairs_lo, pairs_lo), _mm256_madd_epi16(blue_lo, blue_lo));
    const Vec pairs_hi = _mm256_unpackhi_epi16(luma, red);
    const Vec blue_hi = _mm256_unpackhi_epi16(blue, zero);
    const Vec hi = _mm256_add_epi32(_mm256_madd_epi16(pairs_hi, pairs_hi), _mm256_madd_epi16(blue_hi, blue_hi));
    return _mm256_packs_epi32(root_of_third(lo), root_of_third(hi));
}

__m128i load16(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void brightness_avx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n,
                     std::uint8_t* out)
{
    const std::size_t blocks = n / 32;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t at = b * 32;
        const Vec first = brightness16(load16(y + at), load16(cb + at), load16(cr + at));
        const Vec second = brightness16(load16(y + at + 16), load16(cb + at + 16), load16(cr + at + 16));
        // packus works per 128-bit lane: the permute puts the 32 bytes back
        // in pixel order.
        const Vec packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<Vec*>(out + at), packed);
    }
    const std::size_t done = blocks * 32;
    kernels::brightness(y + done, cb + done, cr + done, n - done, out + done);
}

// Values and thresholds with their top bit flipped compare as signed bytes
// in the order of the unsigned ones, so v > t is one compare; each lane
// starts from the number of blocks and adds the all-ones (-1) of every
// value above the threshold.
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

// Sums of absolute differences against zero add up 8 bytes at a time, the
// masked pixels and their luma.
RowTotals row_totals_avx2(const std::uint8_t* m, const std::uint8_t* y, int width)
{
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

}  // namespace

void NoiseKernels::Avx2::write(NoiseDsp& dsp)
{
    dsp.brightness = brightness_avx2;
    dsp.bright_class = kernels::bright_class;
    dsp.count_blocks = count_blocks_avx2;
    dsp.erode_row = kernels::erode_row;
    dsp.erode_columns = kernels::erode_columns;
    dsp.pair_differences = kernels::pair_differences;
    dsp.row_totals = row_totals_avx2;
}

}  // namespace analysis

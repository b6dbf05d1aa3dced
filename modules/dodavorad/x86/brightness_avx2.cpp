// The brightness kernel with AVX2, as the AVX-512 one: sums of squares by
// multiply-adds of 16-bit pairs, roots in floats.
#include <immintrin.h>

#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/x86/avx2.h"

namespace dodavorad {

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

}  // namespace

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

}  // namespace dodavorad

// The combed-area kernels with AVX2: the marking written with 16-bit
// multiply-adds, the other loops compiled with AVX2 flags.
#include <immintrin.h>

#include "analysis/areas/kernels.h"

namespace analysis {

namespace {

// Loads exactly 16 bytes and zero-extends them to 16-bit lanes; callers keep x + 16 <= width.
__m256i widened(const std::uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

void store16(std::uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Combed-pixel masks (32-bit lanes) of the pixels whose differences the
// unpacked halves hold: (y, Cb) pairs and (Cr, 0) pairs of both
// differences, so that each multiply-add sums two of a pixel's products.
__m256i combed(__m256i a1, __m256i a2, __m256i b1, __m256i b2, __m256i threshold, __m256i floor)
{
    // Each madd multiplies neighbouring 16-bit lanes and adds the two products into 32 bits: (Y,
    // Cb) gives the Y and Cb terms, (Cr, 0) the Cr term, so the add yields the pixel's full
    // three-plane sum, within 3 x 255^2.
    const __m256i product = _mm256_add_epi32(_mm256_madd_epi16(a1, b1), _mm256_madd_epi16(a2, b2));
    const __m256i da = _mm256_add_epi32(_mm256_madd_epi16(a1, a1), _mm256_madd_epi16(a2, a2));
    const __m256i db = _mm256_add_epi32(_mm256_madd_epi16(b1, b1), _mm256_madd_epi16(b2, b2));
    return _mm256_and_si256(_mm256_cmpgt_epi32(product, floor),
                            _mm256_and_si256(_mm256_cmpgt_epi32(da, threshold), _mm256_cmpgt_epi32(db, threshold)));
}

int mark_pair_row_avx2(const PlaneRows& a, const PlaneRows& m, const PlaneRows& b, int width, int threshold,
                       int product_floor, std::uint8_t* y0, std::uint8_t* cb0, std::uint8_t* cr0, std::uint8_t* y1,
                       std::uint8_t* cb1, std::uint8_t* cr1)
{
    constexpr int kLanes = 16;
    const __m256i limit = _mm256_set1_epi32(threshold);
    const __m256i floor = _mm256_set1_epi32(product_floor);
    const __m256i zero = _mm256_setzero_si256();
    // Bytes of 0x80: ANDed with a mask byte, a marked pixel's chroma becomes 128 and an unmarked
    // one's 0.
    const __m128i chroma_mark = _mm_set1_epi8(static_cast<char>(128));
    int count = 0;
    int x = 0;
    for (; x + kLanes <= width; x += kLanes) {
        const __m256i my = widened(m.p[0] + x);
        const __m256i mb = widened(m.p[1] + x);
        const __m256i mr = widened(m.p[2] + x);
        // Widening first keeps the differences exact: -255 ... 255 fits a 16-bit lane.
        const __m256i ay = _mm256_sub_epi16(widened(a.p[0] + x), my);
        const __m256i ab = _mm256_sub_epi16(widened(a.p[1] + x), mb);
        const __m256i ar = _mm256_sub_epi16(widened(a.p[2] + x), mr);
        const __m256i by = _mm256_sub_epi16(widened(b.p[0] + x), my);
        const __m256i bb = _mm256_sub_epi16(widened(b.p[1] + x), mb);
        const __m256i br = _mm256_sub_epi16(widened(b.p[2] + x), mr);
        // Unpacks work inside each 128-bit half: low holds pixels 0-3 and 8-11, high 4-7 and
        // 12-15.
        const __m256i low = combed(_mm256_unpacklo_epi16(ay, ab), _mm256_unpacklo_epi16(ar, zero),
                                   _mm256_unpacklo_epi16(by, bb), _mm256_unpacklo_epi16(br, zero), limit, floor);
        const __m256i high = combed(_mm256_unpackhi_epi16(ay, ab), _mm256_unpackhi_epi16(ar, zero),
                                    _mm256_unpackhi_epi16(by, bb), _mm256_unpackhi_epi16(br, zero), limit, floor);
        // The packs undo the unpacks' order: 16-bit, then byte masks.
        const __m256i words = _mm256_packs_epi32(low, high);
        // Per half, packs_epi32 puts low's four words before high's, giving pixels 0-7 then 8-15;
        // the signed byte pack saturates -1 to 0xFF, the luma mark 255.
        const __m128i marks = _mm_packs_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        const __m128i chroma = _mm_and_si128(marks, chroma_mark);
        store16(y0 + x, marks);
        store16(y1 + x, marks);
        store16(cb0 + x, chroma);
        store16(cb1 + x, chroma);
        store16(cr0 + x, chroma);
        store16(cr1 + x, chroma);
        // Each marked byte is 0xFF, so movemask sets one bit per marked pixel; doubling counts
        // both rows of the pair as the reference does.
        count += 2 * __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(marks)));
    }
    // The last width mod 16 pixels go through the plain loop on shifted rows, matching the
    // reference for any width.
    if (x < width)
        count += kernels::mark_pair_row(kernels::shifted(a, x), kernels::shifted(m, x), kernels::shifted(b, x),
                                        width - x, threshold, product_floor, y0 + x, cb0 + x, cr0 + x, y1 + x,
                                        cb1 + x, cr1 + x);
    return count;
}

}  // namespace

void AreaKernels::Avx2::write(AreaDsp& dsp)
{
    // Only the marking is written by hand; the motion test and the mark search are this file's own
    // copies from kernels.h.
    dsp.mark_pair_row = mark_pair_row_avx2;
    dsp.still_pair_row = kernels::still_pair_row;
    dsp.any_marked = kernels::any_marked;
}

}  // namespace analysis

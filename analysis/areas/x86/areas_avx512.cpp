// The combed-area kernels with AVX-512: the marking written with 16-bit
// multiply-adds, the other loops compiled with AVX-512 flags.
#include <immintrin.h>

#include "analysis/areas/kernels.h"

namespace analysis {

namespace {

using Vec = __m512i;

// Loads exactly 32 bytes and zero-extends them to 16-bit lanes; callers keep x + 32 <= width.
Vec widened(const std::uint8_t* p)
{
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

void store32(std::uint8_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Combed-pixel masks (32-bit lanes, all ones or zero) of the pixels whose
// differences the unpacked halves hold: (y, Cb) pairs and (Cr, 0) pairs, so
// that each multiply-add sums two of a pixel's products.
Vec combed(Vec a1, Vec a2, Vec b1, Vec b2, Vec threshold, Vec floor)
{
    // madd adds the products of neighbouring 16-bit lanes into 32 bits, so (Y, Cb) plus (Cr, 0) is
    // the full three-plane sum.
    const Vec product = _mm512_add_epi32(_mm512_madd_epi16(a1, b1), _mm512_madd_epi16(a2, b2));
    const Vec da = _mm512_add_epi32(_mm512_madd_epi16(a1, a1), _mm512_madd_epi16(a2, a2));
    const Vec db = _mm512_add_epi32(_mm512_madd_epi16(b1, b1), _mm512_madd_epi16(b2, b2));
    // Compares yield one bit per 32-bit lane; ANDing the three bit masks keeps pixels passing all
    // tests, each strict like the reference.
    const __mmask16 marked = _mm512_cmpgt_epi32_mask(product, floor) & _mm512_cmpgt_epi32_mask(da, threshold) &
                             _mm512_cmpgt_epi32_mask(db, threshold);
    // Expanding the bits to all-ones or zero lanes lets the saturating pack build byte masks.
    return _mm512_movm_epi32(marked);
}

int mark_pair_row_avx512(const PlaneRows& a, const PlaneRows& m, const PlaneRows& b, int width, int threshold,
                         int product_floor, std::uint8_t* y0, std::uint8_t* cb0, std::uint8_t* cr0,
                         std::uint8_t* y1, std::uint8_t* cb1, std::uint8_t* cr1)
{
    constexpr int kLanes = 32;
    const Vec limit = _mm512_set1_epi32(threshold);
    const Vec floor = _mm512_set1_epi32(product_floor);
    const Vec zero = _mm512_setzero_si512();
    // Bytes of 0x80: ANDed with the mask, a marked pixel's chroma is 128 and an unmarked one's 0.
    const __m256i chroma_mark = _mm256_set1_epi8(static_cast<char>(128));
    int count = 0;
    int x = 0;
    for (; x + kLanes <= width; x += kLanes) {
        const Vec my = widened(m.p[0] + x);
        const Vec mb = widened(m.p[1] + x);
        const Vec mr = widened(m.p[2] + x);
        const Vec ay = _mm512_sub_epi16(widened(a.p[0] + x), my);
        const Vec ab = _mm512_sub_epi16(widened(a.p[1] + x), mb);
        const Vec ar = _mm512_sub_epi16(widened(a.p[2] + x), mr);
        const Vec by = _mm512_sub_epi16(widened(b.p[0] + x), my);
        const Vec bb = _mm512_sub_epi16(widened(b.p[1] + x), mb);
        const Vec br = _mm512_sub_epi16(widened(b.p[2] + x), mr);
        // Unpacks work in each of the four 128-bit lanes: low holds pixels 0-3, 8-11, 16-19 and
        // 24-27, high the four after each.
        const Vec low = combed(_mm512_unpacklo_epi16(ay, ab), _mm512_unpacklo_epi16(ar, zero),
                               _mm512_unpacklo_epi16(by, bb), _mm512_unpacklo_epi16(br, zero), limit, floor);
        const Vec high = combed(_mm512_unpackhi_epi16(ay, ab), _mm512_unpackhi_epi16(ar, zero),
                                _mm512_unpackhi_epi16(by, bb), _mm512_unpackhi_epi16(br, zero), limit, floor);
        // The pack undoes the unpacks' order; then 16-bit lanes to bytes.
        const __m256i marks = _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, _mm512_packs_epi32(low, high));
        const __m256i chroma = _mm256_and_si256(marks, chroma_mark);
        store32(y0 + x, marks);
        store32(y1 + x, marks);
        store32(cb0 + x, chroma);
        store32(cb1 + x, chroma);
        store32(cr0 + x, chroma);
        store32(cr1 + x, chroma);
        // One movemask bit per marked byte, up to 32; doubled for the pair's two rows.
        count += 2 * __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(marks)));
    }
    // Fewer than 32 remaining pixels go through the plain loop on shifted rows.
    if (x < width)
        count += kernels::mark_pair_row(kernels::shifted(a, x), kernels::shifted(m, x), kernels::shifted(b, x),
                                        width - x, threshold, product_floor, y0 + x, cb0 + x, cr0 + x, y1 + x,
                                        cb1 + x, cr1 + x);
    return count;
}

}  // namespace

void AreaKernels::Avx512::write(AreaDsp& dsp)
{
    // Only the marking is written by hand; the other two entries are this file's own copies from
    // kernels.h.
    dsp.mark_pair_row = mark_pair_row_avx512;
    dsp.still_pair_row = kernels::still_pair_row;
    dsp.any_marked = kernels::any_marked;
}

}  // namespace analysis

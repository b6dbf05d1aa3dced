// The area search at the AVX-512 level: 64 pixels a step in byte lanes,
// the tests as byte masks (see the AVX2 version for the unsigned forms).
#include <immintrin.h>

#include <cstdint>

#include "analysis/repair/kernels.h"

namespace analysis {

namespace {

// Runs the area search 64 pixels a step. Each test becomes a 64-bit mask, the history bytes shift
// the flags in, and sums of absolute differences against zero give the counted flags of each
// 16-column block. Columns past the last whole 64, and any step outside 0 ... 255, go to the
// generic loop.
__m512i load(const std::uint8_t* p)
{
    return _mm512_loadu_si512(p);
}

// One of the two saturated subtractions is zero, so their or is the difference.
__m512i absolute_difference(__m512i x, __m512i y)
{
    return _mm512_or_si512(_mm512_subs_epu8(x, y), _mm512_subs_epu8(y, x));
}

int area_row_avx512(const AreaRows& rows, int width, int step, std::uint8_t* history, std::uint8_t* counts)
{
    const __m512i step_v = _mm512_set1_epi8(static_cast<char>(std::clamp(step, 0, 255)));
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i three = _mm512_set1_epi8(3);
    int total = 0;
    int x = 0;
    if (step >= 0 && step <= 255) {
        for (; x + 64 <= width; x += 64) {
            const __m512i r0 = load(rows.r0 + x);
            const __m512i r1 = load(rows.r1 + x);
            const __m512i r2 = load(rows.r2 + x);
            const __m512i r3 = load(rows.r3 + x);
            const __m512i smallest = _mm512_min_epu8(
                _mm512_min_epu8(absolute_difference(r0, r1), absolute_difference(r2, r1)), absolute_difference(r3, r2));
            const __m512i field = _mm512_max_epu8(absolute_difference(r2, r0), absolute_difference(r3, r1));
            const __mmask64 r0_up = _mm512_cmpgt_epu8_mask(r0, r1);
            const __mmask64 r2_up = _mm512_cmpgt_epu8_mask(r2, r1);
            const __mmask64 r3_up = _mm512_cmpgt_epu8_mask(r3, r2);
            // Equal bytes read as "not above". Such a pixel has a zero step and fails the step
            // test anyway, as in the generic code.
            const __mmask64 alternate = ~(r0_up ^ r2_up) & (r2_up ^ r3_up);
            const __mmask64 big = _mm512_cmpgt_epu8_mask(smallest, step_v);
            // This is smallest > 2 x field without byte overflow. With smallest 40 and field 15,
            // 25 > 15 flags the pixel; with field 20, 20 > 20 does not. A smallest below field
            // saturates to 0.
            const __mmask64 smooth = _mm512_cmpgt_epu8_mask(_mm512_subs_epu8(smallest, field), field);
            const __mmask64 flag = alternate & big & smooth;
            std::uint8_t* h = history + x;
            const __m512i old = load(h);
            // Bit 0 of the old history is the group before, so only pixels flagged in both groups
            // are counted.
            const __mmask64 counted = flag & _mm512_test_epi8_mask(old, one);
            const __m512i flags = _mm512_maskz_mov_epi8(flag, one);
            _mm512_storeu_si512(h, _mm512_and_si512(_mm512_or_si512(_mm512_add_epi8(old, old), flags), three));
            const __m512i sums = _mm512_sad_epu8(_mm512_maskz_mov_epi8(counted, one), _mm512_setzero_si512());
            alignas(64) std::uint64_t lanes[8];
            _mm512_store_si512(lanes, sums);
            // Each 16-column block covers two 8-byte sums, and the four pairs go to the four
            // blocks from x / 16 on.
            for (int k = 0; k < 4; ++k) {
                const int block = static_cast<int>(lanes[2 * k] + lanes[2 * k + 1]);
                counts[x / kRepairBlockWidth + k] = static_cast<std::uint8_t>(counts[x / kRepairBlockWidth + k] + block);
                total += block;
            }
        }
    }
    // Here x is a multiple of 64, so x / 16 is the block of the first leftover column.
    if (x < width)
        total += kernels::area_row(kernels::shifted(rows, x), width - x, step, history + x, counts + x / kRepairBlockWidth);
    return total;
}

}  // namespace

void RepairKernels::Avx512::write(RepairDsp& dsp)
{
    dsp.area_row = area_row_avx512;
}

}  // namespace analysis

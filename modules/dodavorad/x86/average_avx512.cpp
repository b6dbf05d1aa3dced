// The temporal average with AVX-512: similarity tests on 64 pixels at a time
// in byte lanes (absolute differences against the levels into masks), sums
// and counts in 16-bit lanes, the rounded mean by a reciprocal looked up
// per lane and one high multiply.
#include <immintrin.h>

#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/x86/avx512.h"

namespace dodavorad {

namespace {

using Vec = __m512i;
// Each vector holds 64 byte lanes, so the main loop handles 64 pixels of all three planes per
// step.
constexpr int kLanes = 64;

Vec load(const std::uint8_t* p)
{
    return _mm512_loadu_si512(p);
}

// One of the two saturating subtracts is always zero, so their OR is |t - c|; for example, t = 10
// and c = 13 give 0 | 3 = 3, which is then compared with the limit into a mask.
__mmask64 within(Vec t, Vec c, Vec limit)
{
    const Vec difference = _mm512_or_si512(_mm512_subs_epu8(t, c), _mm512_subs_epu8(c, t));
    return _mm512_cmple_epu8_mask(difference, limit);
}

// (sum + n/2) / n as (2 (sum + n/2) x kHalfReciprocal[n]) >> 16.
Vec rounded_mean(Vec sum, Vec n, Vec reciprocal)
{
    // The sum of up to nine bytes plus n/2 stays under 2300, so doubling it still fits an unsigned
    // 16-bit lane before the high multiply.
    const Vec numerator = _mm512_add_epi16(sum, _mm512_srli_epi16(n, 1));
    return _mm512_mulhi_epu16(_mm512_slli_epi16(numerator, 1), reciprocal);
}

template <int Slots>
void average_fixed(const SlotPlanes& slots, int centre, PlaneLevels levels, int count, std::uint8_t* const out[3])
{
    const Vec limits[3] = {_mm512_set1_epi8(static_cast<char>(kernels::level_limit(levels.y))),
                           _mm512_set1_epi8(static_cast<char>(kernels::level_limit(levels.cb))),
                           _mm512_set1_epi8(static_cast<char>(kernels::level_limit(levels.cr)))};
    const Vec zero = _mm512_setzero_si512();
    const Vec minus_one = _mm512_set1_epi8(-1);
    // The 64 bytes are read as 32 16-bit entries; the permute at 389 uses each widened count 1 ...
    // 9 as an index into them.
    const Vec reciprocals = _mm512_loadu_si512(kHalfReciprocal.data());
    int x = 0;
    for (; x + kLanes <= count; x += kLanes) {
        // The centre is similar to itself: sums start from it, counts at 1.
        Vec c[3];
        Vec low[3];
        Vec high[3];
        for (int p = 0; p < 3; ++p) {
            // The unpacks interleave within each 128-bit lane; the pack at 393 interleaves the
            // same way, so the output bytes return in pixel order.
            c[p] = load(slots.planes[p][centre] + x);
            low[p] = _mm512_unpacklo_epi8(c[p], zero);
            high[p] = _mm512_unpackhi_epi8(c[p], zero);
        }
        Vec n = _mm512_set1_epi8(1);
        for (int k = 0; k < Slots; ++k) {
            // The centre is already in the sums and the count.
            if (k == centre)
                continue;
            Vec t[3];
            // A slot counts only where all three planes are within their limits.
            __mmask64 similar = ~__mmask64{0};
            for (int p = 0; p < 3; ++p) {
                t[p] = load(slots.planes[p][k] + x);
                similar &= within(t[p], c[p], limits[p]);
            }
            for (int p = 0; p < 3; ++p) {
                // Lanes that are not similar are zeroed so they add nothing to the sums.
                const Vec taken = _mm512_maskz_mov_epi8(similar, t[p]);
                low[p] = _mm512_add_epi16(low[p], _mm512_unpacklo_epi8(taken, zero));
                high[p] = _mm512_add_epi16(high[p], _mm512_unpackhi_epi8(taken, zero));
            }
            // Subtracting -1 where the mask is set adds one to those counts; with at most nine
            // pixels, a byte holds them.
            n = _mm512_mask_sub_epi8(n, similar, n, minus_one);
        }
        const Vec n_low = _mm512_unpacklo_epi8(n, zero);
        const Vec n_high = _mm512_unpackhi_epi8(n, zero);
        const Vec r_low = _mm512_permutexvar_epi16(n_low, reciprocals);
        const Vec r_high = _mm512_permutexvar_epi16(n_high, reciprocals);
        for (int p = 0; p < 3; ++p) {
            // The pack undoes the unpacks' order.
            const Vec mean = _mm512_packus_epi16(rounded_mean(low[p], n_low, r_low),
                                                 rounded_mean(high[p], n_high, r_high));
            _mm512_storeu_si512(out[p] + x, mean);
        }
    }
    // The last count % 64 pixels go through the generic kernel on planes offset by x.
    if (x < count)
        kernels::average_slots(kernels::shifted(slots, Slots, x), Slots, centre, levels, count - x, out[0] + x,
                               out[1] + x, out[2] + x);
}

}  // namespace

void average_slots_avx512(const SlotPlanes& slots, int slot_count, int centre, PlaneLevels levels, int count,
                          std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr)
{
    std::uint8_t* const out[3] = {y, cb, cr};
    // Only rings of 3, 5, 7 and 9 slots get an unrolled loop; any other size uses the generic
    // kernel.
    switch (slot_count) {
    case 3: average_fixed<3>(slots, centre, levels, count, out); break;
    case 5: average_fixed<5>(slots, centre, levels, count, out); break;
    case 7: average_fixed<7>(slots, centre, levels, count, out); break;
    case 9: average_fixed<9>(slots, centre, levels, count, out); break;
    default: kernels::average_slots(slots, slot_count, centre, levels, count, y, cb, cr); break;
    }
}

}  // namespace dodavorad

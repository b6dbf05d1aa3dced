// The temporal average with AVX2: similarity tests on 32 pixels at a time
// in byte lanes (absolute differences against the levels), sums and counts
// in 16-bit lanes, the rounded mean by a reciprocal looked up per lane and
// one high multiply.
#include <immintrin.h>

#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/x86/avx2.h"

namespace dodavorad {

namespace {

using Vec = __m256i;
constexpr int kLanes = 32;

Vec load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
}

// All ones where |t - c| <= limit.
Vec within(Vec t, Vec c, Vec limit)
{
    const Vec difference = _mm256_or_si256(_mm256_subs_epu8(t, c), _mm256_subs_epu8(c, t));
    return _mm256_cmpeq_epi8(_mm256_subs_epu8(difference, limit), _mm256_setzero_si256());
}

// kHalfReciprocal[n] for counts 1 ... 9: its low and its high bytes, looked
// up by the count bytes, then interleaved into 16-bit lanes.
struct Reciprocals {
    Vec low_bytes;
    Vec high_bytes;
};

Reciprocals reciprocal_tables()
{
    alignas(16) std::uint8_t low[16] = {};
    alignas(16) std::uint8_t high[16] = {};
    for (int n = 1; n <= kReciprocalMaxCount; ++n) {
        low[n] = static_cast<std::uint8_t>(kHalfReciprocal[static_cast<std::size_t>(n)] & 0xff);
        high[n] = static_cast<std::uint8_t>(kHalfReciprocal[static_cast<std::size_t>(n)] >> 8);
    }
    return {_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low))),
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(high)))};
}

// (sum + n/2) / n as (2 (sum + n/2) x kHalfReciprocal[n]) >> 16.
Vec rounded_mean(Vec sum, Vec n, Vec reciprocal)
{
    const Vec numerator = _mm256_add_epi16(sum, _mm256_srli_epi16(n, 1));
    return _mm256_mulhi_epu16(_mm256_slli_epi16(numerator, 1), reciprocal);
}

template <int Slots>
void average_fixed(const SlotPlanes& slots, int centre, PlaneLevels levels, int count, std::uint8_t* const out[3])
{
    const Vec limits[3] = {_mm256_set1_epi8(static_cast<char>(kernels::level_limit(levels.y))),
                           _mm256_set1_epi8(static_cast<char>(kernels::level_limit(levels.cb))),
                           _mm256_set1_epi8(static_cast<char>(kernels::level_limit(levels.cr)))};
    const Vec zero = _mm256_setzero_si256();
    const Reciprocals tables = reciprocal_tables();
    int x = 0;
    for (; x + kLanes <= count; x += kLanes) {
        // The centre is similar to itself: sums start from it, counts at 1.
        Vec c[3];
        Vec low[3];
        Vec high[3];
        for (int p = 0; p < 3; ++p) {
            c[p] = load(slots.planes[p][centre] + x);
            low[p] = _mm256_unpacklo_epi8(c[p], zero);
            high[p] = _mm256_unpackhi_epi8(c[p], zero);
        }
        Vec n = _mm256_set1_epi8(1);
        for (int k = 0; k < Slots; ++k) {
            if (k == centre)
                continue;
            Vec t[3];
            for (int p = 0; p < 3; ++p)
                t[p] = load(slots.planes[p][k] + x);
            const Vec similar = _mm256_and_si256(within(t[0], c[0], limits[0]),
                                                 _mm256_and_si256(within(t[1], c[1], limits[1]),
                                                                  within(t[2], c[2], limits[2])));
            for (int p = 0; p < 3; ++p) {
                const Vec taken = _mm256_and_si256(similar, t[p]);
                low[p] = _mm256_add_epi16(low[p], _mm256_unpacklo_epi8(taken, zero));
                high[p] = _mm256_add_epi16(high[p], _mm256_unpackhi_epi8(taken, zero));
            }
            n = _mm256_sub_epi8(n, similar);
        }
        const Vec r_low_bytes = _mm256_shuffle_epi8(tables.low_bytes, n);
        const Vec r_high_bytes = _mm256_shuffle_epi8(tables.high_bytes, n);
        const Vec r_low = _mm256_unpacklo_epi8(r_low_bytes, r_high_bytes);
        const Vec r_high = _mm256_unpackhi_epi8(r_low_bytes, r_high_bytes);
        const Vec n_low = _mm256_unpacklo_epi8(n, zero);
        const Vec n_high = _mm256_unpackhi_epi8(n, zero);
        for (int p = 0; p < 3; ++p) {
            // The pack undoes the unpacks' order.
            const Vec mean = _mm256_packus_epi16(rounded_mean(low[p], n_low, r_low),
                                                 rounded_mean(high[p], n_high, r_high));
            _mm256_storeu_si256(reinterpret_cast<Vec*>(out[p] + x), mean);
        }
    }
    if (x < count)
        kernels::average_slots(kernels::shifted(slots, Slots, x), Slots, centre, levels, count - x, out[0] + x,
                               out[1] + x, out[2] + x);
}

}  // namespace

void average_slots_avx2(const SlotPlanes& slots, int slot_count, int centre, PlaneLevels levels, int count,
                        std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr)
{
    std::uint8_t* const out[3] = {y, cb, cr};
    switch (slot_count) {
    case 3: average_fixed<3>(slots, centre, levels, count, out); break;
    case 5: average_fixed<5>(slots, centre, levels, count, out); break;
    case 7: average_fixed<7>(slots, centre, levels, count, out); break;
    case 9: average_fixed<9>(slots, centre, levels, count, out); break;
    default: kernels::average_slots(slots, slot_count, centre, levels, count, y, cb, cr); break;
    }
}

}  // namespace dodavorad

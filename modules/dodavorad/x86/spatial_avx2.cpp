// One row of the spatial pass with AVX2: the interior pixels 16 at a time
// in 16-bit lanes, as the generic row does them one at a time; the first
// and last pixels, edge rows and the tail of the row go through the
// generic code, built here with AVX2 flags.
#include <immintrin.h>

#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/x86/avx2.h"

namespace dodavorad {

namespace {

constexpr int kLanes = 16;

// Squared changes are summed in 32-bit lanes, at most 2 x 255^2 per lane
// and vector; this many vectors fit before they are folded into 64 bits.
constexpr int kFoldEvery = 8192;

using Vec = __m256i;

Vec set16(int v)
{
    return _mm256_set1_epi16(static_cast<short>(v));
}

Vec load(const std::uint16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
}

// Few enough constants to stay in registers beside the working values.
struct Constants {
    Vec level;
    Vec span;
    Vec sum_bits;
    Vec five;
    Vec index_scale;
    Vec index_offset;
    Vec reciprocals;  // kHalfReciprocal of 6, 7, 8, 9 as byte pairs, in both halves
};

// The byte table for the reciprocal look-up: counts 6 ... 9 pick 16-bit
// entries 0 ... 3. A lane's byte indices for count c are 2(c - 6) and
// 2(c - 6) + 1, which is (c x 514 - 2828) as one 16-bit value; counts below
// 6 give indices with the top bit set, which look up 0 (and are never
// replaced).
constexpr int kIndexScale = 514;
constexpr int kIndexOffset = -2828;

Vec reciprocal_table()
{
    alignas(16) std::uint16_t entries[8] = {};
    for (int d = 6; d <= 9; ++d)
        entries[d - 6] = kHalfReciprocal[static_cast<std::size_t>(d)];
    const __m128i half = _mm_load_si128(reinterpret_cast<const __m128i*>(entries));
    return _mm256_broadcastsi128_si256(half);
}

// Adds the neighbour to `packed` where |n - c| <= level: n + (level - c)
// lies in 0 ... 2 x level exactly then, tested as min(v, span) == v.
Vec add_if_similar(Vec packed, Vec neighbour, Vec shift, const Constants& k)
{
    const Vec v = _mm256_add_epi16(neighbour, shift);
    const Vec similar = _mm256_cmpeq_epi16(_mm256_min_epu16(v, k.span), v);
    return _mm256_add_epi16(packed, _mm256_and_si256(neighbour, similar));
}

// New values of 16 interior pixels; adds their squared changes to
// `changes`.
Vec filter_lanes(const std::uint16_t* above, const std::uint16_t* row, const std::uint16_t* below, const Constants& k,
                 Vec& changes)
{
    const Vec centre = load(row);
    const Vec shift = _mm256_sub_epi16(k.level, centre);
    // Two accumulators halve the chain of dependent adds.
    Vec upper = centre;
    Vec lower = _mm256_setzero_si256();
    upper = add_if_similar(upper, load(above - 1), shift, k);
    lower = add_if_similar(lower, load(below - 1), shift, k);
    upper = add_if_similar(upper, load(above), shift, k);
    lower = add_if_similar(lower, load(below), shift, k);
    upper = add_if_similar(upper, load(above + 1), shift, k);
    lower = add_if_similar(lower, load(below + 1), shift, k);
    upper = add_if_similar(upper, load(row - 1), shift, k);
    lower = add_if_similar(lower, load(row + 1), shift, k);
    const Vec packed = _mm256_add_epi16(upper, lower);

    const Vec count = _mm256_srli_epi16(packed, kCountShift);
    const Vec sum = _mm256_and_si256(packed, k.sum_bits);
    const Vec doubled = _mm256_slli_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(count, 1)), 1);
    // Only 6 ... 9 candidates replace a pixel: the count looks its
    // reciprocal up, and one high multiply divides.
    const Vec index = _mm256_add_epi16(_mm256_mullo_epi16(count, k.index_scale), k.index_offset);
    const Vec mean = _mm256_mulhi_epu16(doubled, _mm256_shuffle_epi8(k.reciprocals, index));
    const Vec old = _mm256_and_si256(centre, k.sum_bits);  // the value below kCountUnit
    const Vec value = _mm256_blendv_epi8(old, mean, _mm256_cmpgt_epi16(count, k.five));
    const Vec change = _mm256_sub_epi16(value, old);
    changes = _mm256_add_epi32(changes, _mm256_madd_epi16(change, change));
    return value;
}

std::int64_t lane_sum(Vec v)
{
    alignas(32) std::int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<Vec*>(lanes), v);
    std::int64_t sum = 0;
    for (const std::int32_t lane : lanes)
        sum += lane;
    return sum;
}

void store_bytes(std::uint8_t* out, Vec value)
{
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

}  // namespace

std::int64_t filter_row_avx2(const std::uint16_t* above, const std::uint16_t* row, const std::uint16_t* below,
                             int width, int level, bool edge_row, std::uint8_t* out, const std::uint8_t* widen_from,
                             std::uint16_t* widen_to)
{
    if (edge_row || width < kLanes + 2)
        return kernels::filter_row(above, row, below, width, level, edge_row, out, widen_from, widen_to);
    const int lv = level < 255 ? level : 255;
    Constants k{};
    k.level = set16(lv);
    k.span = set16(2 * lv);
    k.sum_bits = set16(kCountUnit - 1);
    k.five = set16(5);
    k.index_scale = set16(kIndexScale);
    k.index_offset = set16(kIndexOffset);
    k.reciprocals = reciprocal_table();
    std::int64_t total = 0;
    Vec changes = _mm256_setzero_si256();
    int vectors = 0;
    // Interior pixels 1 ... width-2, whole vectors of them.
    int x = 1;
    for (; x + kLanes <= width - 1; x += kLanes) {
        store_bytes(out + x, filter_lanes(above + x, row + x, below + x, k, changes));
        if (++vectors == kFoldEvery) {
            total += lane_sum(changes);
            changes = _mm256_setzero_si256();
            vectors = 0;
        }
    }
    total += lane_sum(changes);
    // The rest of the interior, the first and last pixels, the widening.
    return total + kernels::finish_row(above, row, below, width, lv, x, out, widen_from, widen_to);
}

}  // namespace dodavorad

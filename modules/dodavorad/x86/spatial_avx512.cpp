#include "modules/dodavorad/x86/avx512.h"

#include <immintrin.h>

#include <array>
#include <cstddef>

#include "modules/dodavorad/divide.h"
#include "modules/dodavorad/spatial.h"

namespace dodavorad {

namespace {

constexpr int kLanes = 32;


// Interior pixels are replaced from six candidates on, which in the packed
// accumulator is this value and above.
constexpr int kReplaceFrom = 6 * kCountUnit;

// Squared changes are summed in 32-bit lanes, at most 2 x 255^2 per lane and
// vector; this many vectors fit before they are folded into 64 bits.
constexpr int kFoldEvery = 8192;

using Vec = __m512i;

struct Constants {
    Vec level;
    Vec span;
    Vec reciprocals;
    Vec sum_bits;
    Vec unit;
    Vec replace_from;
};

// 32 widened values; a partial vector at the end of the row loads only
// the lanes present.
template <bool Partial>
inline Vec load_row(const std::uint16_t* p, __mmask32 lanes)
{
    if constexpr (Partial)
        return _mm512_maskz_loadu_epi16(lanes, p);
    else
        return _mm512_loadu_si512(p);
}

inline Vec add_if_similar(Vec packed, Vec neighbour, Vec shift, const Constants& k)
{
    const __mmask32 similar = _mm512_cmple_epu16_mask(_mm512_add_epi16(neighbour, shift), k.span);
    return _mm512_mask_add_epi16(packed, similar, packed, neighbour);
}

// New values of 32 pixels; `always` marks the pixels replaced whatever
// their count. Adds their squared changes to `changes`.
template <bool Partial>
inline Vec filter_lanes(const std::uint16_t* above, const std::uint16_t* row,
                                                           const std::uint16_t* below, __mmask32 lanes,
                                                           __mmask32 always, const Constants& k, Vec& changes)
{
    const Vec centre = load_row<Partial>(row, lanes);
    // |n - c| <= level as one unsigned comparison of n - c + level with
    // 2 x level; the offsets of the widened values cancel.
    const Vec shift = _mm512_sub_epi16(k.level, centre);
    // Two accumulators halve the chain of dependent adds.
    Vec upper = centre;
    Vec lower = _mm512_setzero_si512();
    upper = add_if_similar(upper, load_row<Partial>(above - 1, lanes), shift, k);
    lower = add_if_similar(lower, load_row<Partial>(below - 1, lanes), shift, k);
    upper = add_if_similar(upper, load_row<Partial>(above, lanes), shift, k);
    lower = add_if_similar(lower, load_row<Partial>(below, lanes), shift, k);
    upper = add_if_similar(upper, load_row<Partial>(above + 1, lanes), shift, k);
    lower = add_if_similar(lower, load_row<Partial>(below + 1, lanes), shift, k);
    upper = add_if_similar(upper, load_row<Partial>(row - 1, lanes), shift, k);
    lower = add_if_similar(lower, load_row<Partial>(row + 1, lanes), shift, k);
    const Vec packed = _mm512_add_epi16(upper, lower);

    const Vec count = _mm512_srli_epi16(packed, kCountShift);
    const Vec sum = _mm512_and_si512(packed, k.sum_bits);
    const Vec numerator = _mm512_add_epi16(sum, _mm512_srli_epi16(count, 1));
    const Vec mean =
        _mm512_mulhi_epu16(_mm512_slli_epi16(numerator, 1), _mm512_permutexvar_epi16(count, k.reciprocals));
    const Vec old = _mm512_sub_epi16(centre, k.unit);
    const __mmask32 replace = _mm512_cmpge_epu16_mask(packed, k.replace_from) | always;
    const Vec value = _mm512_mask_blend_epi16(replace, old, mean);
    const Vec change = Partial ? _mm512_maskz_sub_epi16(lanes, value, old) : _mm512_sub_epi16(value, old);
    changes = _mm512_add_epi32(changes, _mm512_madd_epi16(change, change));
    return value;
}

inline std::int64_t lane_sum(Vec v)
{
    alignas(64) std::array<std::int32_t, 16> lanes{};
    _mm512_store_si512(lanes.data(), v);
    std::int64_t sum = 0;
    for (const std::int32_t lane : lanes)
        sum += lane;
    return sum;
}

inline Vec set16(int v)
{
    return _mm512_set1_epi16(static_cast<short>(v));
}

}  // namespace

std::int64_t filter_row_avx512(const std::uint16_t* above, const std::uint16_t* row, const std::uint16_t* below,
                               int width, int level, bool edge_row, std::uint8_t* out, const std::uint8_t* widen_from,
                               std::uint16_t* widen_to)
{
    const int lv = level < 255 ? level : 255;
    const Constants k = {set16(lv),
                         set16(2 * lv),
                         _mm512_loadu_si512(kHalfReciprocal.data()),
                         set16(kCountUnit - 1),
                         set16(kCountUnit),
                         set16(kReplaceFrom)};
    std::int64_t total = 0;
    Vec changes = _mm512_setzero_si512();
    int vectors = 0;
    // Edge rows replace every pixel, other rows their first and last.
    const __mmask32 row_always = edge_row ? ~__mmask32{0} : 0;
    constexpr __mmask32 first_lane = 1;
    constexpr __mmask32 last_lane = __mmask32{1} << (kLanes - 1);
    int x = 0;
    for (; x + kLanes <= width; x += kLanes) {
        const __mmask32 always =
            row_always | (x == 0 ? first_lane : 0) | (x + kLanes == width ? last_lane : 0);
        const Vec value = filter_lanes<false>(above + x, row + x, below + x, ~__mmask32{0}, always, k, changes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, value));
        if (widen_from != nullptr) {
            const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(widen_from + x));
            _mm512_storeu_si512(widen_to + x, _mm512_add_epi16(_mm512_cvtepu8_epi16(raw), k.unit));
        }
        if (++vectors == kFoldEvery) {
            total += lane_sum(changes);
            changes = _mm512_setzero_si512();
            vectors = 0;
        }
    }
    if (x < width) {
        const int n = width - x;
        const __mmask32 lanes = (__mmask32{1} << n) - 1;
        const __mmask32 always = row_always | (x == 0 ? first_lane : 0) | (__mmask32{1} << (n - 1));
        const Vec value = filter_lanes<true>(above + x, row + x, below + x, lanes, always, k, changes);
        _mm512_mask_cvtepi16_storeu_epi8(out + x, lanes, value);
        if (widen_from != nullptr) {
            const __m256i raw = _mm256_maskz_loadu_epi8(lanes, widen_from + x);
            _mm512_mask_storeu_epi16(widen_to + x, lanes, _mm512_add_epi16(_mm512_cvtepu8_epi16(raw), k.unit));
        }
    }
    return total + lane_sum(changes);
}

}  // namespace dodavorad

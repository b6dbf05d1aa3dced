#include "modules/dodavorad/ring_avx512.h"

#include <immintrin.h>

#include <array>
#include <cstddef>

namespace dodavorad {

namespace {

constexpr int kSlots = 3;
constexpr int kRecord = 3 * kSlots;               // bytes of one pixel in the ring
constexpr int kVectors = kRecord;                 // 64 pixels span nine 64-byte vectors
constexpr int kLanes = 64;
constexpr int kPrefetchBlocks = 4;  // blocks read ahead of the one in work

using Indices = std::array<std::uint8_t, kLanes>;

// Three-way deinterleave of 192 bytes (a, b, c): output r takes bytes
// r, r + 3, r + 6, ...; lanes below 128 come from a two-source permute of a
// and b, the rest from c.
struct Deinterleave {
    std::array<Indices, 3> from_ab{};
    std::array<Indices, 3> from_c{};
    std::array<std::uint64_t, 3> c_lanes{};
};

constexpr Deinterleave make_deinterleave()
{
    Deinterleave d;
    for (int r = 0; r < 3; ++r) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const int byte = 3 * lane + r;
            if (byte < 2 * kLanes) {
                d.from_ab[r][lane] = static_cast<std::uint8_t>(byte);
            } else {
                d.from_c[r][lane] = static_cast<std::uint8_t>(byte - 2 * kLanes);
                d.c_lanes[r] |= std::uint64_t{1} << lane;
            }
        }
    }
    return d;
}
constexpr Deinterleave kDeinterleave = make_deinterleave();

// Placing one slot's planes into the ring: byte p of the block belongs to
// pixel p / 9, slot p % 9 / 3, component p % 3. Lanes of Y and Cb come from
// a two-source permute (Cb at index + 64), lanes of Cr from a second one.
struct Scatter {
    std::array<Indices, kVectors> pixel{};
    std::array<std::uint64_t, kVectors> red_lanes{};
    std::array<std::array<std::uint64_t, kVectors>, kSlots> slot_lanes{};
};

constexpr Scatter make_scatter()
{
    Scatter s;
    for (int v = 0; v < kVectors; ++v) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const int byte = v * kLanes + lane;
            const int pixel = byte / kRecord;
            const int slot = byte % kRecord / 3;
            const int component = byte % 3;
            s.pixel[v][lane] = static_cast<std::uint8_t>(pixel + (component == 1 ? kLanes : 0));
            if (component == 2)
                s.red_lanes[v] |= std::uint64_t{1} << lane;
            s.slot_lanes[slot][v] |= std::uint64_t{1} << lane;
        }
    }
    return s;
}
constexpr Scatter kScatter = make_scatter();

// (sum + n / 2) / n for n = 1 ... 3 as a 16-bit high multiply of 2 x
// numerator by half the reciprocal (all reciprocals are even).
constexpr std::array<std::uint16_t, 32> kHalfReciprocal = {0, 32768, 16384, 10923};

constexpr bool half_reciprocals_are_exact()
{
    for (int n = 1; n <= kSlots; ++n)
        for (int numerator = 0; numerator <= kSlots * 255 + kSlots / 2; ++numerator)
            if (((2 * numerator * kHalfReciprocal[static_cast<std::size_t>(n)]) >> 16) != numerator / n)
                return false;
    return true;
}
static_assert(half_reciprocals_are_exact());

using Vec = __m512i;

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline Vec load(const void* p)
{
    return _mm512_loadu_si512(p);
}

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline void deinterleave3(Vec a, Vec b, Vec c, Vec out[3])
{
    for (int r = 0; r < 3; ++r) {
        const Vec ab = _mm512_permutex2var_epi8(a, load(kDeinterleave.from_ab[r].data()), b);
        out[r] = _mm512_mask_permutexvar_epi8(ab, kDeinterleave.c_lanes[r], load(kDeinterleave.from_c[r].data()), c);
    }
}

// Lanes whose three components all lie within the levels of the centre's:
// lower and upper hold the centre minus and plus the levels, saturated.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __mmask64 similar(const Vec value[3], const Vec lower[3], const Vec upper[3])
{
    __mmask64 k = _mm512_cmpge_epu8_mask(value[0], lower[0]);
    k = _mm512_mask_cmple_epu8_mask(k, value[0], upper[0]);
    for (int c = 1; c < 3; ++c) {
        k = _mm512_mask_cmpge_epu8_mask(k, value[c], lower[c]);
        k = _mm512_mask_cmple_epu8_mask(k, value[c], upper[c]);
    }
    return k;
}

// One component: centre plus the similar others, rounded and divided.
// The unpacks against zero widen to 16 bits in an order that the final
// pack restores.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline Vec mean(Vec centre, Vec first, Vec second, Vec half_lo, Vec half_hi, Vec recip_lo,
                                   Vec recip_hi)
{
    const Vec zero = _mm512_setzero_si512();
    Vec lo = _mm512_add_epi16(_mm512_unpacklo_epi8(centre, zero), _mm512_unpacklo_epi8(first, zero));
    Vec hi = _mm512_add_epi16(_mm512_unpackhi_epi8(centre, zero), _mm512_unpackhi_epi8(first, zero));
    lo = _mm512_add_epi16(lo, _mm512_unpacklo_epi8(second, zero));
    hi = _mm512_add_epi16(hi, _mm512_unpackhi_epi8(second, zero));
    lo = _mm512_mulhi_epu16(_mm512_slli_epi16(_mm512_add_epi16(lo, half_lo), 1), recip_lo);
    hi = _mm512_mulhi_epu16(_mm512_slli_epi16(_mm512_add_epi16(hi, half_hi), 1), recip_hi);
    return _mm512_packus_epi16(lo, hi);
}

// Levels of 255 and more admit every value.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline Vec level_vector(int level)
{
    return _mm512_set1_epi8(static_cast<char>(level < 255 ? level : 255));
}

}  // namespace

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void store_and_average3_avx512(std::uint8_t* ring, std::uint8_t* y, std::uint8_t* cb,
                                                  std::uint8_t* cr, std::size_t blocks, int store, int centre,
                                                  PlaneLevels levels)
{
    const Vec level[3] = {level_vector(levels.y), level_vector(levels.cb), level_vector(levels.cr)};
    const Vec one = _mm512_set1_epi8(1);
    const Vec recip = load(kHalfReciprocal.data());
    const auto& store_lanes = kScatter.slot_lanes[static_cast<std::size_t>(store)];
    std::uint8_t* planes[3] = {y, cb, cr};
    int others[2] = {};
    for (int j = 0, n = 0; j < kSlots; ++j)
        if (j != centre)
            others[n++] = j;

    for (std::size_t b = 0; b < blocks; ++b, ring += kRecord * kLanes) {
        const std::size_t at = b * kLanes;
        const Vec fresh[3] = {load(y + at), load(cb + at), load(cr + at)};
        Vec raw[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            raw[v] = load(ring + v * kLanes);
            _mm_prefetch(reinterpret_cast<const char*>(ring + (kPrefetchBlocks * kVectors + v) * kLanes), _MM_HINT_T0);
        }
        for (int v = 0; v < kVectors; ++v) {
            const Vec yb = _mm512_permutex2var_epi8(fresh[0], load(kScatter.pixel[v].data()), fresh[1]);
            const Vec all = _mm512_mask_permutexvar_epi8(yb, kScatter.red_lanes[v], load(kScatter.pixel[v].data()),
                                                         fresh[2]);
            _mm512_mask_storeu_epi8(ring + v * kLanes, store_lanes[v], all);
        }
        // By component: triples[c] lists component c of the 192 triples
        // (pixel-major, slot-minor); then by slot: slot[j][c] is planar.
        Vec triples[3][3];
        for (int g = 0; g < 3; ++g) {
            Vec part[3];
            deinterleave3(raw[3 * g], raw[3 * g + 1], raw[3 * g + 2], part);
            for (int c = 0; c < 3; ++c)
                triples[c][g] = part[c];
        }
        Vec slot[kSlots][3];
        for (int c = 0; c < 3; ++c) {
            Vec part[kSlots];
            deinterleave3(triples[c][0], triples[c][1], triples[c][2], part);
            for (int j = 0; j < kSlots; ++j)
                slot[j][c] = part[j];
        }
        for (int c = 0; c < 3; ++c)
            slot[store][c] = fresh[c];

        Vec lower[3];
        Vec upper[3];
        for (int c = 0; c < 3; ++c) {
            lower[c] = _mm512_subs_epu8(slot[centre][c], level[c]);
            upper[c] = _mm512_adds_epu8(slot[centre][c], level[c]);
        }
        const __mmask64 first = similar(slot[others[0]], lower, upper);
        const __mmask64 second = similar(slot[others[1]], lower, upper);
        Vec count = _mm512_mask_add_epi8(one, first, one, one);
        count = _mm512_mask_add_epi8(count, second, count, one);
        const Vec zero = _mm512_setzero_si512();
        const Vec count_lo = _mm512_unpacklo_epi8(count, zero);
        const Vec count_hi = _mm512_unpackhi_epi8(count, zero);
        const Vec half_lo = _mm512_srli_epi16(count_lo, 1);
        const Vec half_hi = _mm512_srli_epi16(count_hi, 1);
        const Vec recip_lo = _mm512_permutexvar_epi16(count_lo, recip);
        const Vec recip_hi = _mm512_permutexvar_epi16(count_hi, recip);
        for (int c = 0; c < 3; ++c) {
            const Vec result = mean(slot[centre][c], _mm512_maskz_mov_epi8(first, slot[others[0]][c]),
                                    _mm512_maskz_mov_epi8(second, slot[others[1]][c]), half_lo, half_hi, recip_lo,
                                    recip_hi);
            _mm512_storeu_si512(planes[c] + at, result);
        }
    }
}

}  // namespace dodavorad

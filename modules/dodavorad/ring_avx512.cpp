#include "modules/dodavorad/ring_avx512.h"

#include <immintrin.h>

#include <array>
#include <cstddef>

#include "modules/dodavorad/divide.h"

namespace dodavorad {

namespace {

constexpr int kLanes = 64;
constexpr int kPrefetchBlocks = 4;  // blocks read ahead of the one in work

using Indices = std::array<std::uint8_t, kLanes>;

// Stride-way deinterleave of `Stride` vectors: output r takes bytes r,
// r + Stride, r + 2 x Stride, ... of their concatenation. The bytes are
// gathered window by window, a window being two vectors (one two-source
// permute) or the last, odd one (a one-source permute); `lanes` marks the
// output lanes each window supplies.
template <int Stride>
struct Deinterleave {
    static constexpr int kWindows = (Stride + 1) / 2;
    std::array<std::array<Indices, kWindows>, Stride> index{};
    std::array<std::array<std::uint64_t, kWindows>, Stride> lanes{};
};

template <int Stride>
constexpr Deinterleave<Stride> make_deinterleave()
{
    Deinterleave<Stride> d;
    for (int r = 0; r < Stride; ++r) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const int byte = Stride * lane + r;
            const int window = byte / (2 * kLanes);
            d.index[r][window][lane] = static_cast<std::uint8_t>(byte % (2 * kLanes));
            d.lanes[r][window] |= std::uint64_t{1} << lane;
        }
    }
    return d;
}

// Placing one slot's planes into the ring: byte p of a block belongs to
// pixel p / record, slot p % record / 3, component p % 3. Lanes of Y and Cb
// come from a two-source permute (Cb at index + 64), lanes of Cr from a
// second one.
template <int Slots>
struct Scatter {
    static constexpr int kRecord = 3 * Slots;  // bytes of one pixel in the ring
    std::array<Indices, kRecord> pixel{};      // 64 pixels span `kRecord` vectors
    std::array<std::uint64_t, kRecord> red_lanes{};
    std::array<std::array<std::uint64_t, kRecord>, Slots> slot_lanes{};
};

template <int Slots>
constexpr Scatter<Slots> make_scatter()
{
    Scatter<Slots> s;
    constexpr int record = Scatter<Slots>::kRecord;
    for (int v = 0; v < record; ++v) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const int byte = v * kLanes + lane;
            const int pixel = byte / record;
            const int slot = byte % record / 3;
            const int component = byte % 3;
            s.pixel[v][lane] = static_cast<std::uint8_t>(pixel + (component == 1 ? kLanes : 0));
            if (component == 2)
                s.red_lanes[v] |= std::uint64_t{1} << lane;
            s.slot_lanes[slot][v] |= std::uint64_t{1} << lane;
        }
    }
    return s;
}

template <int Stride>
constexpr Deinterleave<Stride> kDeinterleave = make_deinterleave<Stride>();
template <int Slots>
constexpr Scatter<Slots> kScatter = make_scatter<Slots>();


using Vec = __m512i;

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] inline Vec load(const void* p)
{
    return _mm512_loadu_si512(p);
}

template <int Stride>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] inline void deinterleave(const Vec* in, Vec* out)
{
    const auto& d = kDeinterleave<Stride>;
    for (int r = 0; r < Stride; ++r) {
        Vec v = _mm512_permutex2var_epi8(in[0], load(d.index[r][0].data()), in[1]);
        for (int w = 1; 2 * w < Stride; ++w) {
            const Vec index = load(d.index[r][w].data());
            if (2 * w + 1 < Stride)
                v = _mm512_mask_blend_epi8(d.lanes[r][w], v, _mm512_permutex2var_epi8(in[2 * w], index, in[2 * w + 1]));
            else
                v = _mm512_mask_permutexvar_epi8(v, d.lanes[r][w], index, in[2 * w]);
        }
        out[r] = v;
    }
}

// Lanes whose three components all lie within the levels of the centre's:
// lower and upper hold the centre minus and plus the levels, saturated.
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] inline __mmask64 similar(const Vec value[3],
                                                                                const Vec lower[3],
                                                                                const Vec upper[3])
{
    __mmask64 k = _mm512_cmpge_epu8_mask(value[0], lower[0]);
    k = _mm512_mask_cmple_epu8_mask(k, value[0], upper[0]);
    for (int c = 1; c < 3; ++c) {
        k = _mm512_mask_cmpge_epu8_mask(k, value[c], lower[c]);
        k = _mm512_mask_cmple_epu8_mask(k, value[c], upper[c]);
    }
    return k;
}

// Levels of 255 and more admit every value.
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] inline Vec level_vector(int level)
{
    return _mm512_set1_epi8(static_cast<char>(level < 255 ? level : 255));
}

// Slot values widened to 16 bits by unpacking against zero, in an order
// that the final pack restores.
struct Wide {
    Vec lo;
    Vec hi;
};

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] inline Wide widen(Vec bytes)
{
    const Vec zero = _mm512_setzero_si512();
    return {_mm512_unpacklo_epi8(bytes, zero), _mm512_unpackhi_epi8(bytes, zero)};
}

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] inline Vec divide(Vec sum, Vec count, Vec recip)
{
    const Vec numerator = _mm512_add_epi16(sum, _mm512_srli_epi16(count, 1));
    return _mm512_mulhi_epu16(_mm512_slli_epi16(numerator, 1), _mm512_permutexvar_epi16(count, recip));
}

template <int Slots>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] void store_and_average(std::uint8_t* ring, std::uint8_t* y,
                                                                              std::uint8_t* cb, std::uint8_t* cr,
                                                                              std::size_t blocks, int store,
                                                                              int centre, PlaneLevels levels)
{
    // The sums of up to Slots samples divide exactly by kHalfReciprocal.
    static_assert(Slots <= kReciprocalMaxCount && Slots * 255 + Slots / 2 <= kReciprocalMaxSum);
    constexpr int record = 3 * Slots;
    const auto& scatter = kScatter<Slots>;
    const Vec level[3] = {level_vector(levels.y), level_vector(levels.cb), level_vector(levels.cr)};
    const Vec one = _mm512_set1_epi8(1);
    const Vec recip = load(kHalfReciprocal.data());
    const auto& store_lanes = scatter.slot_lanes[static_cast<std::size_t>(store)];
    std::uint8_t* planes[3] = {y, cb, cr};

    for (std::size_t b = 0; b < blocks; ++b, ring += record * kLanes) {
        const std::size_t at = b * kLanes;
        const Vec fresh[3] = {load(y + at), load(cb + at), load(cr + at)};
        Vec raw[record];
        for (int v = 0; v < record; ++v)
            raw[v] = load(ring + v * kLanes);
        if (b + kPrefetchBlocks < blocks)
            for (int v = 0; v < record; ++v)
                _mm_prefetch(reinterpret_cast<const char*>(ring + (kPrefetchBlocks * record + v) * kLanes),
                             _MM_HINT_T0);
        for (int v = 0; v < record; ++v) {
            const Vec yb = _mm512_permutex2var_epi8(fresh[0], load(scatter.pixel[v].data()), fresh[1]);
            const Vec all =
                _mm512_mask_permutexvar_epi8(yb, scatter.red_lanes[v], load(scatter.pixel[v].data()), fresh[2]);
            _mm512_mask_storeu_epi8(ring + v * kLanes, store_lanes[v], all);
        }
        // By component: triples[c] lists component c of the 64 x Slots
        // triples (pixel-major, slot-minor); then by slot: slot[j][c] is
        // planar.
        Vec triples[3][Slots];
        for (int g = 0; g < Slots; ++g) {
            Vec part[3];
            deinterleave<3>(raw + 3 * g, part);
            for (int c = 0; c < 3; ++c)
                triples[c][g] = part[c];
        }
        Vec slot[Slots][3];
        for (int c = 0; c < 3; ++c) {
            Vec part[Slots];
            deinterleave<Slots>(triples[c], part);
            for (int j = 0; j < Slots; ++j)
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
        // Sums start from the centre; every similar slot adds its values
        // and one to the count.
        Wide sum[3];
        for (int c = 0; c < 3; ++c)
            sum[c] = widen(slot[centre][c]);
        Vec count = one;
        for (int j = 0; j < Slots; ++j) {
            if (j == centre)
                continue;
            const __mmask64 k = similar(slot[j], lower, upper);
            count = _mm512_mask_add_epi8(count, k, count, one);
            for (int c = 0; c < 3; ++c) {
                const Wide w = widen(_mm512_maskz_mov_epi8(k, slot[j][c]));
                sum[c] = {_mm512_add_epi16(sum[c].lo, w.lo), _mm512_add_epi16(sum[c].hi, w.hi)};
            }
        }
        const Wide n = widen(count);
        for (int c = 0; c < 3; ++c) {
            const Vec result =
                _mm512_packus_epi16(divide(sum[c].lo, n.lo, recip), divide(sum[c].hi, n.hi, recip));
            _mm512_storeu_si512(planes[c] + at, result);
        }
    }
}

}  // namespace

void store_and_average_avx512(int slots, std::uint8_t* ring, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                              std::size_t blocks, int store, int centre, PlaneLevels levels)
{
    switch (slots) {
    case 3: store_and_average<3>(ring, y, cb, cr, blocks, store, centre, levels); break;
    case 5: store_and_average<5>(ring, y, cb, cr, blocks, store, centre, levels); break;
    case 7: store_and_average<7>(ring, y, cb, cr, blocks, store, centre, levels); break;
    default: break;
    }
}

}  // namespace dodavorad

// One row of the spatial pass with AVX2: 32 pixels at a time in byte lanes.
// Each neighbour costs a subtract, a compare and two adds: its excess over
// the window's low end (spatial_bytes.h) and its count. The sums are
// widened to 16 bits only for the division. The first and last pixels go
// through the generic code, built here with AVX2 flags.
#include <immintrin.h>

#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/x86/avx2.h"
#include "modules/dodavorad/spatial_bytes.h"

namespace dodavorad {

namespace {

constexpr int kLanes = 32;

using Vec = __m256i;

Vec load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
}

Vec set8(int v)
{
    return _mm256_set1_epi8(static_cast<char>(v));
}

// A 16-entry byte table in both 128-bit halves, for _mm256_shuffle_epi8.
Vec table(const ByteTable& entries)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries.data())));
}

struct Constants {
    Vec level;
    Vec half;             // by neighbour count: half the pixel count
    Vec half_biased;      // the same plus the byte sums' bias, for SumWidth::bytes
    Vec reciprocal_low;   // by neighbour count: kReciprocal of the pixel count
    Vec reciprocal_high;
    Vec keep_up_to;       // neighbour counts that keep the old value
    Vec zero;
    Vec ones16;
    Vec bias;
    Vec minus_127;
};

// The window of similar values for 32 centres. With byte sums it is kept
// biased: excess ^ 0x80 (n - (lo ^ 0x80) as a byte) read as a signed byte
// is excess - 128, so "excess <= span" becomes one signed compare with
// span - 127. The byte sums then carry 128 per similar neighbour, which
// modulo 256 is 128 when their count is odd; the table that adds half the
// count takes that off again.
template <SumWidth Sums>
struct Window {
    Vec lo;    // lo ^ 0x80 with byte sums
    Vec test;  // span - 127 with byte sums, else span
};

template <SumWidth Sums>
[[gnu::always_inline]] inline Window<Sums> window_of(Vec centre, Vec lo, const Constants& k)
{
    const Vec hi = _mm256_adds_epu8(centre, k.level);
    if constexpr (Sums == SumWidth::bytes)
        return {_mm256_xor_si256(lo, k.bias), _mm256_add_epi8(_mm256_sub_epi8(hi, lo), k.minus_127)};
    else
        return {lo, _mm256_sub_epi8(hi, lo)};
}

// The window's excesses of the similar neighbours, and how many neighbours
// are similar, as the sum sizes of `Sums` allow.
template <SumWidth Sums>
struct Accumulator {
    Vec neighbours;
    Vec bytes;      // byte sums: all of it for SumWidth::bytes, the current group otherwise
    Vec low, high;  // 16-bit sums of the finished groups
    int in_group = 0;
};

// Adds neighbour `n` where it lies in the window.
template <SumWidth Sums>
[[gnu::always_inline]] inline void take(Accumulator<Sums>& a, Vec n, const Window<Sums>& w, const Constants& k)
{
    const Vec excess = _mm256_sub_epi8(n, w.lo);
    Vec similar;
    if constexpr (Sums == SumWidth::bytes)
        similar = _mm256_cmpgt_epi8(w.test, excess);
    else
        similar = _mm256_cmpeq_epi8(_mm256_min_epu8(excess, w.test), excess);
    a.neighbours = _mm256_sub_epi8(a.neighbours, similar);
    a.bytes = _mm256_add_epi8(a.bytes, _mm256_and_si256(excess, similar));
    if constexpr (Sums != SumWidth::bytes) {
        if (++a.in_group == group_size(Sums)) {
            a.low = _mm256_add_epi16(a.low, _mm256_unpacklo_epi8(a.bytes, k.zero));
            a.high = _mm256_add_epi16(a.high, _mm256_unpackhi_epi8(a.bytes, k.zero));
            a.bytes = k.zero;
            a.in_group = 0;
        }
    }
}

// Squared changes of 32 lanes into `changes`: 16-bit lanes with byte sums,
// where |change| <= level <= kByteSumLevel and a pair of squares is at most
// 392, else 32-bit lanes.
template <SumWidth Sums>
[[gnu::always_inline]] inline void add_squares(Vec value, Vec old, Vec counted, const Constants& k, Vec& changes)
{
    if constexpr (Sums == SumWidth::bytes) {
        const Vec size = _mm256_and_si256(_mm256_abs_epi8(_mm256_sub_epi8(value, old)), counted);
        changes = _mm256_add_epi16(changes, _mm256_maddubs_epi16(size, size));
    } else {
        const Vec size =
            _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(value, old), _mm256_subs_epu8(old, value)), counted);
        const Vec low = _mm256_unpacklo_epi8(size, k.zero);
        const Vec high = _mm256_unpackhi_epi8(size, k.zero);
        changes = _mm256_add_epi32(changes,
                                   _mm256_add_epi32(_mm256_madd_epi16(low, low), _mm256_madd_epi16(high, high)));
    }
}

// Vectors whose squared changes `changes` holds before it must be folded:
// 64 x 392 fits 16 bits; 2048 x 4 x 255^2 fits 31.
template <SumWidth Sums>
constexpr int kFoldEvery = Sums == SumWidth::bytes ? 64 : 2048;

// New values of 32 pixels at `x`; the squared changes of the lanes set in
// `counted` go into `changes`.
template <SumWidth Sums, bool HasAbove, bool HasBelow>
[[gnu::always_inline]] inline Vec filter_lanes(const std::uint8_t* above, const std::uint8_t* row,
                                                const std::uint8_t* below, Vec counted, const Constants& k,
                                                Vec& changes)
{
    const Vec centre = load(row);
    const Vec lo = _mm256_subs_epu8(centre, k.level);
    const Window<Sums> window = window_of<Sums>(centre, lo, k);
    Accumulator<Sums> a{k.zero, k.zero, k.zero, k.zero};
    if constexpr (HasAbove) {
        take(a, load(above - 1), window, k);
        take(a, load(above), window, k);
        take(a, load(above + 1), window, k);
    }
    take(a, load(row - 1), window, k);
    take(a, load(row + 1), window, k);
    if constexpr (HasBelow) {
        take(a, load(below - 1), window, k);
        take(a, load(below), window, k);
        take(a, load(below + 1), window, k);
    }
    // The centre's own excess and half the pixel count complete the
    // numerator, which the pixel count's reciprocal divides.
    const Vec own = _mm256_sub_epi8(centre, lo);
    Vec low;
    Vec high;
    if constexpr (Sums == SumWidth::bytes) {
        const Vec half = _mm256_shuffle_epi8(k.half_biased, a.neighbours);
        const Vec numerator = _mm256_add_epi8(_mm256_add_epi8(a.bytes, own), half);
        low = _mm256_unpacklo_epi8(numerator, k.zero);
        high = _mm256_unpackhi_epi8(numerator, k.zero);
    } else {
        // The last group holds at most three neighbours, so half the count
        // still fits beside it; the centre's excess is widened on its own.
        const Vec rest = _mm256_add_epi8(a.bytes, _mm256_shuffle_epi8(k.half, a.neighbours));
        low = _mm256_add_epi16(_mm256_add_epi16(a.low, _mm256_unpacklo_epi8(rest, k.zero)),
                               _mm256_unpacklo_epi8(own, k.zero));
        high = _mm256_add_epi16(_mm256_add_epi16(a.high, _mm256_unpackhi_epi8(rest, k.zero)),
                                _mm256_unpackhi_epi8(own, k.zero));
    }
    const Vec rl = _mm256_shuffle_epi8(k.reciprocal_low, a.neighbours);
    const Vec rh = _mm256_shuffle_epi8(k.reciprocal_high, a.neighbours);
    const Vec quotient = _mm256_packus_epi16(_mm256_mulhi_epu16(low, _mm256_unpacklo_epi8(rl, rh)),
                                             _mm256_mulhi_epu16(high, _mm256_unpackhi_epi8(rl, rh)));
    const Vec replace = _mm256_cmpgt_epi8(a.neighbours, k.keep_up_to);
    const Vec value = _mm256_blendv_epi8(centre, _mm256_add_epi8(lo, quotient), replace);
    add_squares<Sums>(value, centre, counted, k, changes);
    return value;
}

std::int64_t lane_sum(Vec v)
{
    // Eight 32-bit lanes.
    alignas(32) std::int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<Vec*>(lanes), v);
    std::int64_t sum = 0;
    for (const std::int32_t lane : lanes)
        sum += lane;
    return sum;
}

template <SumWidth Sums>
std::int64_t folded(Vec changes, const Constants& k)
{
    if constexpr (Sums == SumWidth::bytes)
        return lane_sum(_mm256_madd_epi16(changes, k.ones16));
    else
        return lane_sum(changes);
}

// Pixels 1 ... width-2 in whole vectors; the last vector overlaps the one
// before it rather than leaving single pixels, and counts only its new
// lanes. Needs width >= kLanes + 2.
template <SumWidth Sums, bool HasAbove, bool HasBelow>
std::int64_t interior(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int width,
                      const Constants& k, std::uint8_t* out)
{
    std::int64_t total = 0;
    Vec changes = k.zero;
    const Vec all = set8(-1);
    int vectors = 0;
    int x = 1;
    for (; x + kLanes <= width - 1; x += kLanes) {
        _mm256_storeu_si256(reinterpret_cast<Vec*>(out + x),
                            filter_lanes<Sums, HasAbove, HasBelow>(above + x, row + x, below + x, all, k, changes));
        if (++vectors == kFoldEvery<Sums>) {
            total += folded<Sums>(changes, k);
            changes = k.zero;
            vectors = 0;
        }
    }
    if (x < width - 1) {
        const int last = width - 1 - kLanes;
        const Vec counted = load(kTailLanes.data() + kLanes - (x - last));
        _mm256_storeu_si256(reinterpret_cast<Vec*>(out + last),
                            filter_lanes<Sums, HasAbove, HasBelow>(above + last, row + last, below + last, counted,
                                                                   k, changes));
    }
    return total + folded<Sums>(changes, k);
}

}  // namespace

std::int64_t filter_row_avx2(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                             int width, int level, std::uint8_t* out)
{
    if (width < kLanes + 2)
        return kernels::filter_row(above, row, below, width, level, out);
    const int lv = kernels::row_level(level);
    const SpatialTables& tables = kSpatialTables;
    const bool edge_row = above == nullptr || below == nullptr;
    const Constants k{set8(lv),
                      table(tables.half),
                      table(tables.half_biased),
                      table(tables.reciprocal_low),
                      table(tables.reciprocal_high),
                      set8(edge_row ? 0 : 4),
                      _mm256_setzero_si256(),
                      _mm256_set1_epi16(1),
                      set8(0x80),
                      set8(-127)};
    const std::int64_t changes = with_row_shape(
        lv, above, row, below,
        [&]<SumWidth Sums, bool HasAbove, bool HasBelow>(const std::uint8_t* up, const std::uint8_t* centre,
                                                         const std::uint8_t* down) {
            return interior<Sums, HasAbove, HasBelow>(up, centre, down, width, k, out);
        });
    return changes + kernels::row_ends(above, row, below, width, lv, out);
}

}  // namespace dodavorad

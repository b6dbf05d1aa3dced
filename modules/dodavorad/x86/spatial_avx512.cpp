// One row of the spatial pass with AVX-512 (BW): 64 pixels at a time in
// byte lanes, as the AVX2 row does 32, with each similar neighbour added by
// masked adds. The first and last pixels go through the generic code.
#include <immintrin.h>

#include <array>
#include <cstddef>

#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/spatial_bytes.h"
#include "modules/dodavorad/x86/avx2.h"
#include "modules/dodavorad/x86/avx512.h"

namespace dodavorad {

namespace {

// Pixels per vector, one byte lane each, so a row needs at least kLanes + 2 pixels before this
// path is taken.
constexpr int kLanes = 64;

using Vec = __m512i;
using Lanes = __mmask64;

// Unaligned 64-byte load: callers also load one pixel before and after each centre, so no
// alignment can be assumed.
Vec load(const std::uint8_t* p)
{
    return _mm512_loadu_si512(p);
}

Vec set8(int v)
{
    return _mm512_set1_epi8(static_cast<char>(v));
}

// A 16-entry byte table in every 128-bit quarter, for _mm512_shuffle_epi8.
Vec table(const ByteTable& entries)
{
    // The zero-masked form: GCC 12 warns about the plain one's undefined source.
    return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries.data())));
}

// Broadcast values shared by every vector of a row; filter_row_avx512 fills them by position, so
// this field order must match its initializer.
struct Constants {
    Vec level;
    Vec half;
    Vec reciprocal_low;
    Vec reciprocal_high;
    // A lane is replaced only when its similar-neighbour count exceeds this: 0 on rows missing a
    // neighbour row, else 4, so an interior pixel needs at least 5 of its 8 neighbours.
    Vec keep_up_to;
    Vec zero;
    Vec one;
    // 16-bit ones, for _mm512_madd_epi16 to add pairs of 16-bit squares into 32-bit lanes.
    Vec ones16;
};

template <SumWidth Sums>
struct Accumulator {
    // Per lane, how many neighbours were similar, at most 8.
    Vec neighbours;
    // Byte sums of the similar neighbours' excess over lo, widened into low and high every
    // group_size(Sums) takes unless Sums is bytes.
    Vec bytes;
    Vec low, high;
    // Takes since the last widening, counted whether or not any lane was similar.
    int in_group = 0;
};

template <SumWidth Sums>
[[gnu::always_inline]] inline void take(Accumulator<Sums>& a, Vec n, Vec lo, Vec span, const Constants& k)
{
    // The wrapped difference and one unsigned compare test lo <= n <= lo + span, since a neighbour
    // below lo wraps above span. E.g. centre 200, level 20: lo 180, span 40; n 170 gives 246, not
    // similar; n 210 gives 30, similar.
    const Vec excess = _mm512_sub_epi8(n, lo);
    const Lanes similar = _mm512_cmple_epu8_mask(excess, span);
    a.neighbours = _mm512_mask_add_epi8(a.neighbours, similar, a.neighbours, k.one);
    a.bytes = _mm512_mask_add_epi8(a.bytes, similar, a.bytes, excess);
    if constexpr (Sums != SumWidth::bytes) {
        if (++a.in_group == group_size(Sums)) {
            // unpacklo and unpackhi work per 128-bit quarter: low gets bytes 0-7 of each quarter,
            // high bytes 8-15, an order the packus in filter_lanes restores.
            a.low = _mm512_add_epi16(a.low, _mm512_unpacklo_epi8(a.bytes, k.zero));
            a.high = _mm512_add_epi16(a.high, _mm512_unpackhi_epi8(a.bytes, k.zero));
            a.bytes = k.zero;
            a.in_group = 0;
        }
    }
}

template <SumWidth Sums>
[[gnu::always_inline]] inline void add_squares(Vec value, Vec old, Lanes counted, const Constants& k, Vec& changes)
{
    if constexpr (Sums == SumWidth::bytes) {
        // The byte difference is read as signed, so this is the true size only while it stays
        // within 127; maddubs then adds two squares (at most 2 × 127² = 32258) per 16-bit lane
        // without saturating, and the madd with ones gives four squares per 32-bit lane.
        const Vec size = _mm512_maskz_abs_epi8(counted, _mm512_sub_epi8(value, old));
        changes = _mm512_add_epi32(changes, _mm512_madd_epi16(_mm512_maddubs_epi16(size, size), k.ones16));
    } else {
        // Max minus min is the unsigned size up to 255; lanes outside counted become 0 and add
        // nothing.
        const Vec size = _mm512_maskz_sub_epi8(counted, _mm512_max_epu8(value, old), _mm512_min_epu8(value, old));
        const Vec low = _mm512_unpacklo_epi8(size, k.zero);
        const Vec high = _mm512_unpackhi_epi8(size, k.zero);
        // Each madd adds two squares per 32-bit lane, so low plus high adds four, at most 4 × 255²
        // = 260100.
        changes = _mm512_add_epi32(changes,
                                   _mm512_add_epi32(_mm512_madd_epi16(low, low), _mm512_madd_epi16(high, high)));
    }
}

template <SumWidth Sums, bool HasAbove, bool HasBelow>
[[gnu::always_inline]] inline Vec filter_lanes(const std::uint8_t* above, const std::uint8_t* row,
                                                const std::uint8_t* below, Lanes counted, const Constants& k,
                                                Vec& changes)
{
    const Vec centre = load(row);
    // lo and lo + span are centre minus and plus level, saturated to 0...255.
    const Vec lo = _mm512_subs_epu8(centre, k.level);
    const Vec span = _mm512_sub_epi8(_mm512_adds_epu8(centre, k.level), lo);
    Accumulator<Sums> a{k.zero, k.zero, k.zero, k.zero};
    if constexpr (HasAbove) {
        take(a, load(above - 1), lo, span, k);
        take(a, load(above), lo, span, k);
        take(a, load(above + 1), lo, span, k);
    }
    take(a, load(row - 1), lo, span, k);
    take(a, load(row + 1), lo, span, k);
    if constexpr (HasBelow) {
        take(a, load(below - 1), lo, span, k);
        take(a, load(below), lo, span, k);
        take(a, load(below + 1), lo, span, k);
    }
    // The centre counts as similar to itself: its excess joins the sum but not the neighbour
    // count.
    const Vec own = _mm512_sub_epi8(centre, lo);
    // _mm512_shuffle_epi8 uses an index's low four bits within its quarter, so counts 0...8 pick
    // table entries directly.
    const Vec half = _mm512_shuffle_epi8(k.half, a.neighbours);
    Vec low;
    Vec high;
    if constexpr (Sums == SumWidth::bytes) {
        const Vec numerator = _mm512_add_epi8(_mm512_add_epi8(a.bytes, own), half);
        low = _mm512_unpacklo_epi8(numerator, k.zero);
        high = _mm512_unpackhi_epi8(numerator, k.zero);
    } else {
        // The last group holds at most three neighbours, so half the count
        // still fits beside it; the centre's excess is widened on its own.
        const Vec rest = _mm512_add_epi8(a.bytes, half);
        low = _mm512_add_epi16(_mm512_add_epi16(a.low, _mm512_unpacklo_epi8(rest, k.zero)),
                               _mm512_unpacklo_epi8(own, k.zero));
        high = _mm512_add_epi16(_mm512_add_epi16(a.high, _mm512_unpackhi_epi8(rest, k.zero)),
                                _mm512_unpackhi_epi8(own, k.zero));
    }
    const Vec rl = _mm512_shuffle_epi8(k.reciprocal_low, a.neighbours);
    const Vec rh = _mm512_shuffle_epi8(k.reciprocal_high, a.neighbours);
    // Unpacking rl with rh makes 16-bit words rl + 256·rh lined up with low and high; mulhi keeps
    // the top 16 bits of numerator × table entry, and packus saturates back to bytes in the
    // original lane order.
    const Vec quotient = _mm512_packus_epi16(_mm512_mulhi_epu16(low, _mm512_unpacklo_epi8(rl, rh)),
                                             _mm512_mulhi_epu16(high, _mm512_unpackhi_epi8(rl, rh)));
    const Lanes replace = _mm512_cmpgt_epi8_mask(a.neighbours, k.keep_up_to);
    // Lanes with too few similar neighbours keep the centre; the rest become lo plus the quotient.
    const Vec value = _mm512_mask_blend_epi8(replace, centre, _mm512_add_epi8(lo, quotient));
    // Only counted lanes add to changes, though every lane is stored.
    add_squares<Sums>(value, centre, counted, k, changes);
    return value;
}

std::int64_t lane_sum(Vec v)
{
    // 64-byte aligned, as _mm512_store_si512 requires.
    alignas(64) std::array<std::int32_t, 16> lanes{};
    _mm512_store_si512(lanes.data(), v);
    std::int64_t sum = 0;
    for (const std::int32_t lane : lanes)
        sum += lane;
    return sum;
}

// Pixels 1 ... width-2 in whole vectors; the last vector overlaps the one
// before it and counts only its new lanes. Needs width >= kLanes + 2.
template <SumWidth Sums, bool HasAbove, bool HasBelow>
std::int64_t interior(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int width,
                      const Constants& k, std::uint8_t* out)
{
    // 2048 × 260100 = 532,684,800 stays below 2^31, so changes is emptied into total before a
    // 32-bit lane can overflow.
    constexpr int kFoldEvery = 2048;  // four squares of at most 255^2 per 32-bit lane and vector
    std::int64_t total = 0;
    Vec changes = k.zero;
    int vectors = 0;
    int x = 1;
    // A vector at x reads pixels x-1 ... x+64, so this bound keeps every load inside the row.
    for (; x + kLanes <= width - 1; x += kLanes) {
        const Vec value = filter_lanes<Sums, HasAbove, HasBelow>(above + x, row + x, below + x, ~Lanes{0}, k, changes);
        _mm512_storeu_si512(out + x, value);
        if (++vectors == kFoldEvery) {
            total += lane_sum(changes);
            changes = k.zero;
            vectors = 0;
        }
    }
    if (x < width - 1) {
        // E.g. width 100: the loop covers 1...64 and stops at x = 65; last = 35, shift 30, so
        // lanes 30...63 (pixels 65...98) are counted. The shift stays within 1...63; overlapped
        // lanes are stored again but not counted.
        const int last = width - 1 - kLanes;
        const Lanes counted = ~Lanes{0} << (x - last);
        _mm512_storeu_si512(out + last, filter_lanes<Sums, HasAbove, HasBelow>(above + last, row + last,
                                                                              below + last, counted, k, changes));
    }
    return total + lane_sum(changes);
}

}  // namespace

std::int64_t filter_row_avx512(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                               int width, int level, std::uint8_t* out)
{
    // Rows too narrow for one whole vector plus both end pixels go to the AVX2 row.
    if (width < kLanes + 2)
        return filter_row_avx2(above, row, below, width, level, out);
    const int lv = kernels::row_level(level);
    const SpatialTables& tables = kSpatialTables;
    // A missing neighbour row sets keep_up_to to 0, so one similar neighbour out of five suffices.
    const bool edge_row = above == nullptr || below == nullptr;
    const Constants k{set8(lv),
                      table(tables.half),
                      table(tables.reciprocal_low),
                      table(tables.reciprocal_high),
                      set8(edge_row ? 0 : 4),
                      _mm512_setzero_si512(),
                      set8(1),
                      _mm512_set1_epi16(1)};
    // with_row_shape gets the level and the three row pointers and calls the lambda with the
    // template arguments it picks; interior covers pixels 1...width-2.
    const std::int64_t changes = with_row_shape(
        lv, above, row, below,
        [&]<SumWidth Sums, bool HasAbove, bool HasBelow>(const std::uint8_t* up, const std::uint8_t* centre,
                                                         const std::uint8_t* down) {
            return interior<Sums, HasAbove, HasBelow>(up, centre, down, width, k, out);
        });
    // row_ends handles pixels 0 and width-1; its squared changes join the interior's.
    return changes + kernels::row_ends(above, row, below, width, lv, out);
}

}  // namespace dodavorad

// One row of the spatial pass with NEON: 16 pixels at a time in byte lanes,
// as the AVX2 row does 32 (see there). The first and last pixels go through
// the generic code.
#include <arm_neon.h>

#include "modules/dodavorad/arm/neon.h"
#include "modules/dodavorad/kernels.h"
#include "modules/dodavorad/spatial_bytes.h"

namespace dodavorad {

namespace {

// Bytes per vector; rows narrower than kLanes + 2 go wholly to the generic row.
constexpr int kLanes = 16;

// Loads the first 16 entries of a table, which vqtbl1q_u8 then looks up per lane by the neighbour
// count.
uint8x16_t table(const ByteTable& entries)
{
    return vld1q_u8(entries.data());
}

// Built once per row. keep_up_to is the neighbour count at or below which a pixel keeps its value:
// 0 on an edge row, 4 otherwise.
struct Constants {
    uint8x16_t level;
    uint8x16_t half;
    uint8x16_t reciprocal_low;  // kHalfReciprocal, for doubling high multiplies
    uint8x16_t reciprocal_high;
    uint8x16_t keep_up_to;
};

// neighbours counts similar neighbours per lane; bytes sums their excesses in 8 bits and, unless
// Sums is bytes, is widened into low and high after every group_size(Sums) neighbours taken.
template <SumWidth Sums>
struct Accumulator {
    uint8x16_t neighbours;
    uint8x16_t bytes;
    uint16x8_t low, high;
    int in_group = 0;
};

template <SumWidth Sums>
[[gnu::always_inline]] inline void take(Accumulator<Sums>& a, uint8x16_t n, uint8x16_t lo, uint8x16_t span)
{
    // The wrapping subtract sends values below lo to large bytes, so one unsigned compare tests lo
    // <= n <= lo + span. With centre 100 and level 8, lo is 92 and span 16: n = 90 gives 254 and
    // is rejected, n = 105 gives 13 and is taken.
    const uint8x16_t excess = vsubq_u8(n, lo);
    const uint8x16_t similar = vcleq_u8(excess, span);
    // The compare yields 0xFF where a neighbour is similar, so subtracting it adds 1 to that
    // lane's count.
    a.neighbours = vsubq_u8(a.neighbours, similar);
    a.bytes = vaddq_u8(a.bytes, vandq_u8(excess, similar));
    if constexpr (Sums != SumWidth::bytes) {
        if (++a.in_group == group_size(Sums)) {
            a.low = vaddw_u8(a.low, vget_low_u8(a.bytes));
            a.high = vaddw_high_u8(a.high, a.bytes);
            a.bytes = vdupq_n_u8(0);
            a.in_group = 0;
        }
    }
}

// floor(n / d) as (2n x kHalfReciprocal[d]) >> 16: n <= 2300 and the
// factor <= 16384 are far from the doubling multiply's saturation.
uint16x8_t divide(uint16x8_t numerator, uint16x8_t half_reciprocal)
{
    return vreinterpretq_u16_s16(
        vqdmulhq_s16(vreinterpretq_s16_u16(numerator), vreinterpretq_s16_u16(half_reciprocal)));
}

template <SumWidth Sums, bool HasAbove, bool HasBelow>
[[gnu::always_inline]] inline uint8x16_t filter_lanes(const std::uint8_t* above, const std::uint8_t* row,
                                                const std::uint8_t* below, uint8x16_t counted, const Constants& k,
                                                uint32x4_t& changes)
{
    const uint8x16_t centre = vld1q_u8(row);
    // The saturating operations clip the window at 0 and 255: centre 3 with level 8 gives lo 0 and
    // span 11.
    const uint8x16_t lo = vqsubq_u8(centre, k.level);
    const uint8x16_t span = vsubq_u8(vqaddq_u8(centre, k.level), lo);
    Accumulator<Sums> a{vdupq_n_u8(0), vdupq_n_u8(0), vdupq_n_u16(0), vdupq_n_u16(0)};
    if constexpr (HasAbove) {
        take(a, vld1q_u8(above - 1), lo, span);
        take(a, vld1q_u8(above), lo, span);
        take(a, vld1q_u8(above + 1), lo, span);
    }
    take(a, vld1q_u8(row - 1), lo, span);
    take(a, vld1q_u8(row + 1), lo, span);
    if constexpr (HasBelow) {
        take(a, vld1q_u8(below - 1), lo, span);
        take(a, vld1q_u8(below), lo, span);
        take(a, vld1q_u8(below + 1), lo, span);
    }
    // The centre always counts: its excess over lo is added whatever the neighbour count.
    const uint8x16_t own = vsubq_u8(centre, lo);
    const uint8x16_t half = vqtbl1q_u8(k.half, a.neighbours);
    uint16x8_t low;
    uint16x8_t high;
    if constexpr (Sums == SumWidth::bytes) {
        const uint8x16_t numerator = vaddq_u8(vaddq_u8(a.bytes, own), half);
        low = vmovl_u8(vget_low_u8(numerator));
        high = vmovl_high_u8(numerator);
    } else {
        // The last group holds at most three neighbours, so half the count
        // still fits beside it; the centre's excess is widened on its own.
        const uint8x16_t rest = vaddq_u8(a.bytes, half);
        low = vaddw_u8(vaddw_u8(a.low, vget_low_u8(rest)), vget_low_u8(own));
        high = vaddw_high_u8(vaddw_high_u8(a.high, rest), own);
    }
    const uint8x16_t rl = vqtbl1q_u8(k.reciprocal_low, a.neighbours);
    const uint8x16_t rh = vqtbl1q_u8(k.reciprocal_high, a.neighbours);
    // Zipping the low and high bytes of each looked-up factor builds the 16-bit factor for each of
    // eight lanes.
    const uint16x8_t q_low = divide(low, vreinterpretq_u16_u8(vzip1q_u8(rl, rh)));
    const uint16x8_t q_high = divide(high, vreinterpretq_u16_u8(vzip2q_u8(rl, rh)));
    const uint8x16_t quotient = vmovn_high_u16(vmovn_u16(q_low), q_high);
    // Lanes with more similar neighbours than keep_up_to take lo plus the mean excess; the others
    // keep the centre.
    const uint8x16_t replace = vcgtq_u8(a.neighbours, k.keep_up_to);
    const uint8x16_t value = vbslq_u8(replace, vaddq_u8(lo, quotient), centre);
    // Only counted lanes add their squared change, multiplied in two vmull halves and added
    // pairwise into 32-bit lanes.
    const uint8x16_t size = vandq_u8(vabdq_u8(value, centre), counted);
    changes = vpadalq_u16(changes, vmull_u8(vget_low_u8(size), vget_low_u8(size)));
    changes = vpadalq_u16(changes, vmull_high_u8(size, size));
    return value;
}

// Pixels 1 ... width-2 in whole vectors; the last vector overlaps the one
// before it and counts only its new lanes. Needs width >= kLanes + 2.
template <SumWidth Sums, bool HasAbove, bool HasBelow>
std::int64_t interior(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int width,
                      const Constants& k, std::uint8_t* out)
{
    // 2048 vectors add at most 2048 x 4 x 65025 = 532,684,800 per lane, below 2^32.
    constexpr int kFoldEvery = 2048;  // four squares of at most 255^2 per 32-bit lane and vector
    std::int64_t total = 0;
    uint32x4_t changes = vdupq_n_u32(0);
    const uint8x16_t all = vdupq_n_u8(0xFF);
    int vectors = 0;
    int x = 1;
    for (; x + kLanes <= width - 1; x += kLanes) {
        vst1q_u8(out + x, filter_lanes<Sums, HasAbove, HasBelow>(above + x, row + x, below + x, all, k, changes));
        if (++vectors == kFoldEvery) {
            total += vaddlvq_u32(changes);
            changes = vdupq_n_u32(0);
            vectors = 0;
        }
    }
    // Example: width 40 leaves the loop at x = 33 with pixels 33 ... 38 undone; last is 23, the
    // vector covers 23 ... 38, and its mask is read from offset 22 so the ten lanes already
    // written are not counted again.
    if (x < width - 1) {
        const int last = width - 1 - kLanes;
        const uint8x16_t counted = vld1q_u8(kTailLanes.data() + 32 - (x - last));
        vst1q_u8(out + last, filter_lanes<Sums, HasAbove, HasBelow>(above + last, row + last, below + last, counted,
                                                                    k, changes));
    }
    return total + vaddlvq_u32(changes);
}

}  // namespace

std::int64_t filter_row_neon(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                             int width, int level, std::uint8_t* out)
{
    if (width < kLanes + 2)
        return kernels::filter_row(above, row, below, width, level, out);
    const int lv = kernels::row_level(level);
    const SpatialTables& tables = kSpatialTables;
    // A row without a row above or below has fewer neighbours, so there a single similar neighbour
    // is enough to replace the pixel.
    const bool edge_row = above == nullptr || below == nullptr;
    const Constants k{vdupq_n_u8(static_cast<std::uint8_t>(lv)), table(tables.half),
                      table(tables.half_reciprocal_low), table(tables.half_reciprocal_high),
                      vdupq_n_u8(edge_row ? 0 : 4)};
    // with_row_shape picks the instantiation for the level and for which rows are present; the
    // lambda only forwards the pointers it is given.
    const std::int64_t changes = with_row_shape(
        lv, above, row, below,
        [&]<SumWidth Sums, bool HasAbove, bool HasBelow>(const std::uint8_t* up, const std::uint8_t* centre,
                                                         const std::uint8_t* down) {
            return interior<Sums, HasAbove, HasBelow>(up, centre, down, width, k, out);
        });
    // The first and last pixels are filtered by the generic code, and their changes are added to
    // the interior's.
    return changes + kernels::row_ends(above, row, below, width, lv, out);
}

}  // namespace dodavorad

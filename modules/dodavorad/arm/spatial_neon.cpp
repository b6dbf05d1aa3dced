// One row of the spatial pass with NEON: the interior pixels 8 at a time in
// 16-bit lanes, as the generic row does them one at a time; the first and
// last pixels, edge rows and the tail of the row go through the generic
// code.
#include <arm_neon.h>

#include "modules/dodavorad/arm/neon.h"
#include "modules/dodavorad/kernels.h"

namespace dodavorad {

namespace {

constexpr int kLanes = 8;

// Squared changes are summed in 32-bit lanes, at most 2 x 255^2 per lane
// and vector; this many vectors fit before they are folded into 64 bits.
constexpr int kFoldEvery = 8192;

struct Constants {
    uint16x8_t level;
    uint16x8_t span;
    uint16x8_t sum_bits;
    uint16x8_t unit;
    uint16x8_t five;
    uint8x16_t reciprocals;  // kHalfReciprocal of 6, 7, 8, 9 as byte pairs
};

// Counts 6 ... 9 pick 16-bit entries 0 ... 3 of the table: byte indices
// 2(c - 6) and 2(c - 6) + 1, which is c x 514 - 2828 as one 16-bit value;
// smaller counts give indices beyond the table, which look up 0 (and are
// never replaced).
constexpr std::uint16_t kIndexScale = 514;
constexpr std::uint16_t kIndexOffset = static_cast<std::uint16_t>(-2828);

uint8x16_t reciprocal_table()
{
    std::uint16_t entries[8] = {};
    for (int d = 6; d <= 9; ++d)
        entries[d - 6] = kHalfReciprocal[static_cast<std::size_t>(d)];
    return vreinterpretq_u8_u16(vld1q_u16(entries));
}

uint16x8_t add_if_similar(uint16x8_t packed, const std::uint16_t* at, uint16x8_t shift, const Constants& k)
{
    const uint16x8_t neighbour = vld1q_u16(at);
    const uint16x8_t similar = vcleq_u16(vaddq_u16(neighbour, shift), k.span);
    return vaddq_u16(packed, vandq_u16(neighbour, similar));
}

uint16x8_t filter_lanes(const std::uint16_t* above, const std::uint16_t* row, const std::uint16_t* below,
                        const Constants& k, uint32x4_t& changes)
{
    const uint16x8_t centre = vld1q_u16(row);
    const uint16x8_t shift = vsubq_u16(k.level, centre);
    uint16x8_t upper = centre;
    uint16x8_t lower = vdupq_n_u16(0);
    upper = add_if_similar(upper, above - 1, shift, k);
    lower = add_if_similar(lower, below - 1, shift, k);
    upper = add_if_similar(upper, above, shift, k);
    lower = add_if_similar(lower, below, shift, k);
    upper = add_if_similar(upper, above + 1, shift, k);
    lower = add_if_similar(lower, below + 1, shift, k);
    upper = add_if_similar(upper, row - 1, shift, k);
    lower = add_if_similar(lower, row + 1, shift, k);
    const uint16x8_t packed = vaddq_u16(upper, lower);

    const uint16x8_t count = vshrq_n_u16(packed, kCountShift);
    const uint16x8_t sum = vandq_u16(packed, k.sum_bits);
    const uint16x8_t numerator = vaddq_u16(sum, vshrq_n_u16(count, 1));
    const uint16x8_t index = vmlaq_n_u16(vdupq_n_u16(kIndexOffset), count, kIndexScale);
    const uint16x8_t reciprocal = vreinterpretq_u16_u8(vqtbl1q_u8(k.reciprocals, vreinterpretq_u8_u16(index)));
    // (2n x r) >> 16 as a doubling high multiply; n <= 2300 and r <= 5462
    // are far from its saturation.
    const uint16x8_t mean = vreinterpretq_u16_s16(
        vqdmulhq_s16(vreinterpretq_s16_u16(numerator), vreinterpretq_s16_u16(reciprocal)));
    const uint16x8_t old = vsubq_u16(centre, k.unit);
    const uint16x8_t value = vbslq_u16(vcgtq_u16(count, k.five), mean, old);
    const int16x8_t change = vreinterpretq_s16_u16(vsubq_u16(value, old));
    const int32x4_t low = vmull_s16(vget_low_s16(change), vget_low_s16(change));
    const int32x4_t high = vmull_high_s16(change, change);
    changes = vaddq_u32(changes, vreinterpretq_u32_s32(vaddq_s32(low, high)));
    return value;
}

}  // namespace

std::int64_t filter_row_neon(const std::uint16_t* above, const std::uint16_t* row, const std::uint16_t* below,
                             int width, int level, bool edge_row, std::uint8_t* out, const std::uint8_t* widen_from,
                             std::uint16_t* widen_to)
{
    if (edge_row || width < kLanes + 2)
        return kernels::filter_row(above, row, below, width, level, edge_row, out, widen_from, widen_to);
    const int lv = level < 255 ? level : 255;
    Constants k{};
    k.level = vdupq_n_u16(static_cast<std::uint16_t>(lv));
    k.span = vdupq_n_u16(static_cast<std::uint16_t>(2 * lv));
    k.sum_bits = vdupq_n_u16(kCountUnit - 1);
    k.unit = vdupq_n_u16(kCountUnit);
    k.five = vdupq_n_u16(5);
    k.reciprocals = reciprocal_table();
    std::int64_t total = 0;
    uint32x4_t changes = vdupq_n_u32(0);
    int vectors = 0;
    int x = 1;
    for (; x + kLanes <= width - 1; x += kLanes) {
        vst1_u8(out + x, vmovn_u16(filter_lanes(above + x, row + x, below + x, k, changes)));
        if (++vectors == kFoldEvery) {
            total += vaddlvq_u32(changes);
            changes = vdupq_n_u32(0);
            vectors = 0;
        }
    }
    total += vaddlvq_u32(changes);
    // The rest of the interior, the first and last pixels, the widening.
    return total + kernels::finish_row(above, row, below, width, lv, x, out, widen_from, widen_to);
}

}  // namespace dodavorad

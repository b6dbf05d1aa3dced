// What the byte-lane spatial kernels share: how wide their sums must be for
// a level, and the small tables they look up by the neighbour count.
#pragma once

#include <array>
#include <cstdint>

#include "modules/dodavorad/divide.h"

namespace dodavorad {

// The neighbours within `level` of a centre c are those in lo ... hi, with
// lo = max(c - level, 0) and hi = min(c + level, 255): n - lo, wrapping
// below 0, is at most hi - lo exactly for them. The byte-lane kernels sum
// these excesses over lo rather than the values: at most 2 x level per
// neighbour, level for the centre, which keeps the sums small.
enum class SumWidth {
    bytes,        // everything in one byte: 16 level + level + 4 <= 255
    groups_of_4,  // four neighbours per byte sum: 4 x 2 level + 4 <= 255
    each,         // every neighbour's excess widened to 16 bits
};

inline constexpr int kByteSumLevel = 14;
inline constexpr int kGroupOf4Level = 31;

constexpr SumWidth sum_width(int level)
{
    if (level <= kByteSumLevel)
        return SumWidth::bytes;
    return level <= kGroupOf4Level ? SumWidth::groups_of_4 : SumWidth::each;
}

constexpr int group_size(SumWidth width)
{
    return width == SumWidth::groups_of_4 ? 4 : 1;
}

static_assert(17 * kByteSumLevel + 4 <= 255);
static_assert(8 * kGroupOf4Level + 4 <= 255);

using ByteTable = std::array<std::uint8_t, 16>;

// Indexed by the number of similar neighbours, 0 ... 8, the pixel count
// being one more.
struct SpatialTables {
    ByteTable half;             // half the pixel count, truncated
    // The same plus 128 for an odd count, modulo 256: it takes off the
    // bias of byte sums that add 128 per similar neighbour.
    ByteTable half_biased;
    ByteTable reciprocal_low;   // kReciprocal of the pixel count, low byte
    ByteTable reciprocal_high;  // and high byte; 0 for one pixel, which is never divided
    // kHalfReciprocal of the pixel count, for doubling high multiplies.
    ByteTable half_reciprocal_low;
    ByteTable half_reciprocal_high;
};

constexpr SpatialTables spatial_tables()
{
    SpatialTables t{};
    for (int neighbours = 0; neighbours <= 8; ++neighbours) {
        const int pixels = neighbours + 1;
        const auto i = static_cast<std::size_t>(neighbours);
        const int reciprocal = pixels == 1 ? 0 : kReciprocal[static_cast<std::size_t>(pixels)];
        t.half[i] = static_cast<std::uint8_t>(pixels / 2);
        t.half_biased[i] = static_cast<std::uint8_t>((pixels / 2 + 128 * neighbours) & 0xFF);
        t.reciprocal_low[i] = static_cast<std::uint8_t>(reciprocal & 0xFF);
        t.reciprocal_high[i] = static_cast<std::uint8_t>(reciprocal >> 8);
        const int half_reciprocal = pixels == 1 ? 0 : kHalfReciprocal[static_cast<std::size_t>(pixels)];
        t.half_reciprocal_low[i] = static_cast<std::uint8_t>(half_reciprocal & 0xFF);
        t.half_reciprocal_high[i] = static_cast<std::uint8_t>(half_reciprocal >> 8);
    }
    return t;
}

inline constexpr SpatialTables kSpatialTables = spatial_tables();

// Calls run.template operator()<Sums, HasAbove, HasBelow>(above, row, below)
// with the sum width `level` needs and the rows the row has. A missing row
// is never read: the row itself stands in for it, so that no offset is
// ever applied to a null pointer.
template <class Run>
std::int64_t with_row_shape(int level, const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                            Run&& run)
{
    const std::uint8_t* up = above != nullptr ? above : row;
    const std::uint8_t* down = below != nullptr ? below : row;
    const auto with_rows = [&]<SumWidth Sums>() {
        if (above == nullptr && below == nullptr)
            return run.template operator()<Sums, false, false>(up, row, down);
        if (above == nullptr)
            return run.template operator()<Sums, false, true>(up, row, down);
        if (below == nullptr)
            return run.template operator()<Sums, true, false>(up, row, down);
        return run.template operator()<Sums, true, true>(up, row, down);
    };
    switch (sum_width(level)) {
    case SumWidth::bytes: return with_rows.template operator()<SumWidth::bytes>();
    case SumWidth::groups_of_4: return with_rows.template operator()<SumWidth::groups_of_4>();
    case SumWidth::each: break;
    }
    return with_rows.template operator()<SumWidth::each>();
}

// 32 lanes off, then 32 on: loaded from 32 - k on, the first k lanes of a
// vector of up to 32 are off.
inline constexpr std::array<std::uint8_t, 64> kTailLanes = [] {
    std::array<std::uint8_t, 64> lanes{};
    for (std::size_t i = 32; i < lanes.size(); ++i)
        lanes[i] = 0xFF;
    return lanes;
}();

}  // namespace dodavorad

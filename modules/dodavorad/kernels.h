// The denoiser's kernel bodies in plain C++: the generic versions, and the
// loops the compiler vectorises when a file built with wider vector flags
// includes them. The unnamed namespace gives every including file its own
// copy, compiled with its own flags, so the linker can never pick a copy
// built for a wider instruction set in place of another. Only builtins and
// local helpers are used here, for the same reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/dodavorad/divide.h"
#include "modules/dodavorad/dsp.h"
#include "modules/dodavorad/spatial.h"

namespace dodavorad {

namespace {

namespace kernels {

inline int smaller(int a, int b)
{
    return a < b ? a : b;
}

// ---- Spatial pass ----

// Rows are widened to 16 bits in pieces of this many pixels (and one more
// on each side) for the interior loop.
inline constexpr int kWidePiece = 256;
inline constexpr int kCountShift = 12;
inline constexpr std::uint16_t kCountUnit = 1U << kCountShift;

// Interior pixels x = 0 ... count-1 of a piece whose rows are widened from
// index -1 on, in 16-bit lanes; returns their squared changes (at most
// kWidePiece x 255^2).
//
// The widened rows hold value + kCountUnit, so adding a similar neighbour
// to one accumulator adds its value to the low 12 bits (at most
// 9 x 255 = 2295) and 1 to the count in the top 4 bits (at most 9): one
// add per neighbour instead of two.
inline std::int32_t interior_piece(const std::uint16_t* __restrict above, const std::uint16_t* __restrict row,
                                   const std::uint16_t* __restrict below, int count, int level,
                                   std::uint8_t* __restrict out)
{
    using U = std::uint16_t;
    const U lv = static_cast<U>(level);
    const auto span = static_cast<U>(2 * lv);
    std::int32_t changes = 0;
    for (int x = 0; x < count; ++x) {
        const U centre = row[x];
        // |n - c| <= lv as one unsigned comparison: n - c + lv wraps to a
        // large value when n - c < -lv. The offsets cancel in n - c.
        const auto shift = static_cast<U>(lv - centre);
        U packed = centre;
        const auto take = [&](U n) {
            const auto similar = static_cast<U>(-static_cast<U>(static_cast<U>(n + shift) <= span));
            packed = static_cast<U>(packed + (n & similar));
        };
        take(above[x - 1]);
        take(above[x]);
        take(above[x + 1]);
        take(row[x - 1]);
        take(row[x + 1]);
        take(below[x - 1]);
        take(below[x]);
        take(below[x + 1]);
        const auto n = static_cast<U>(packed >> kCountShift);
        const auto sum = static_cast<U>(packed & (kCountUnit - 1));
        const auto c = static_cast<U>(centre - kCountUnit);
        // Only 6 ... 9 candidates replace a pixel: the four quotients are
        // 16-bit high multiplies by constants, and the count picks one.
        const auto numerator = static_cast<U>(sum + (n >> 1));
        const auto quotient = [numerator](int d) {
            return static_cast<U>((static_cast<std::uint32_t>(numerator) *
                                   static_cast<std::uint32_t>(kReciprocal[static_cast<std::size_t>(d)])) >>
                                  kReciprocalShift);
        };
        const U q6 = quotient(6);
        const U q7 = quotient(7);
        const U q8 = quotient(8);
        // Selections as masks (x ^ ((x ^ y) & mask)) keep the loop in
        // 16-bit lanes.
        const auto pick = [](U current, U candidate, bool take_it) {
            return static_cast<U>(current ^ ((current ^ candidate) & static_cast<U>(-static_cast<U>(take_it))));
        };
        U mean = quotient(9);
        mean = pick(mean, q8, n == 8);
        mean = pick(mean, q7, n == 7);
        mean = pick(mean, q6, n == 6);
        const U value = pick(c, mean, n >= 6);
        out[x] = static_cast<std::uint8_t>(value);
        const auto change = static_cast<std::int16_t>(value - c);
        changes += static_cast<std::int32_t>(change) * change;
    }
    return changes;
}

// Interior pixels first ... last of a row, piece by piece: each piece of
// the three rows is widened to 16 bits (with kCountUnit added) first.
inline std::int64_t interior_pixels(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                                    int first, int last, int level, std::uint8_t* out)
{
    std::uint16_t wide[3][kWidePiece + 2];
    const std::uint8_t* const rows[3] = {above, row, below};
    std::int64_t changes = 0;
    for (; first <= last; first += kWidePiece) {
        const int count = smaller(kWidePiece, last - first + 1);
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < count + 2; ++i)
                wide[r][i] = static_cast<std::uint16_t>(rows[r][first - 1 + i] + kCountUnit);
        changes += interior_piece(wide[0] + 1, wide[1] + 1, wide[2] + 1, count, level, out + first);
    }
    return changes;
}

// A pixel replaced whatever its count (on the plane's edge): the rounded
// mean of itself and its similar neighbours. A null row is outside the
// plane, and so are the columns before 0 and from `width` on.
inline int edge_pixel(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int width,
                      int x, int level)
{
    const int c = row[x];
    int sum = c;
    int count = 1;
    const auto consider = [&](const std::uint8_t* r, int at) {
        if (r == nullptr || at < 0 || at >= width)
            return;
        const int d = r[at] - c;
        if (d <= level && -d <= level) {
            sum += r[at];
            count += 1;
        }
    };
    for (const std::uint8_t* r : {above, below})
        for (int dx = -1; dx <= 1; ++dx)
            consider(r, x + dx);
    consider(row, x - 1);
    consider(row, x + 1);
    return rounded_mean(sum, count);
}

// Pixel x by the edge rule into `out`; returns its squared change.
inline std::int64_t edge_change(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                                int width, int x, int level, std::uint8_t* out)
{
    const int old = row[x];
    const int value = edge_pixel(above, row, below, width, x, level);
    out[x] = static_cast<std::uint8_t>(value);
    return static_cast<std::int64_t>(value - old) * (value - old);
}

// Levels of 255 and more let every neighbour count.
inline int row_level(int level)
{
    return smaller(level, 255);
}

// The first and last pixel of a row, by the edge rule.
inline std::int64_t row_ends(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                             int width, int level, std::uint8_t* out)
{
    std::int64_t changes = edge_change(above, row, below, width, 0, level, out);
    if (width > 1)
        changes += edge_change(above, row, below, width, width - 1, level, out);
    return changes;
}

// A row with a row missing above or below: every pixel by the edge rule.
inline std::int64_t edge_row(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int width,
                             int level, std::uint8_t* out)
{
    std::int64_t changes = 0;
    for (int x = 0; x < width; ++x)
        changes += edge_change(above, row, below, width, x, level, out);
    return changes;
}

inline std::int64_t filter_row(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                               int width, int level, std::uint8_t* out)
{
    const int lv = row_level(level);
    if (above == nullptr || below == nullptr)
        return edge_row(above, row, below, width, lv, out);
    return interior_pixels(above, row, below, 1, width - 2, lv, out) + row_ends(above, row, below, width, lv, out);
}

// ---- Temporal average ----

// Levels of 255 and more admit everything.
inline std::uint16_t level_limit(int level)
{
    return static_cast<std::uint16_t>(level < 255 ? level : 255);
}

// Pixels are averaged in blocks whose results go to local rows first: the
// loop then stores only to memory nothing else points to, and vectorises.
inline constexpr int kAverageBlock = 256;

// (sum + n/2) / n for n = 1 ... Slots by 16-bit high multiplies, picked by
// n without a branch; n = 1 is the sum itself.
template <int Slots>
inline std::uint16_t rounded_mean_of(std::uint16_t sum, std::uint16_t n)
{
    using U = std::uint16_t;
    U result = sum;
    for (int d = 2; d <= Slots; ++d) {
        const auto q = static_cast<U>((static_cast<std::uint32_t>(static_cast<U>(sum + d / 2)) *
                                       static_cast<std::uint32_t>(kReciprocal[static_cast<std::size_t>(d)])) >>
                                      kReciprocalShift);
        const auto pick = static_cast<U>(-static_cast<U>(n == d));
        result = static_cast<U>(result ^ ((result ^ q) & pick));
    }
    return result;
}

template <int Slots>
inline void average_fixed(const SlotPlanes& slots, int centre, PlaneLevels levels, int count, std::uint8_t* y,
                          std::uint8_t* cb, std::uint8_t* cr)
{
    // All in 16-bit lanes: sums of at most nine samples. |t - t0| <= level
    // is one wrapped comparison: t - t0 + level lies in 0 ... 2 x level
    // exactly then. The centre is within any level of itself, so it is
    // counted with the others.
    using U = std::uint16_t;
    const U ly = level_limit(levels.y);
    const U lb = level_limit(levels.cb);
    const U lr = level_limit(levels.cr);
    const auto span_y = static_cast<U>(2 * ly);
    const auto span_b = static_cast<U>(2 * lb);
    const auto span_r = static_cast<U>(2 * lr);
    for (int first = 0; first < count; first += kAverageBlock) {
        const int n = smaller(kAverageBlock, count - first);
        const std::uint8_t* ty[Slots];
        const std::uint8_t* tb[Slots];
        const std::uint8_t* tr[Slots];
        for (int k = 0; k < Slots; ++k) {
            ty[k] = slots.planes[0][k] + first;
            tb[k] = slots.planes[1][k] + first;
            tr[k] = slots.planes[2][k] + first;
        }
        const std::uint8_t* cy = ty[centre];
        const std::uint8_t* cbb = tb[centre];
        const std::uint8_t* crr = tr[centre];
        std::uint8_t out[3][kAverageBlock];
        for (int i = 0; i < n; ++i) {
            const auto shift_y = static_cast<U>(ly - cy[i]);
            const auto shift_b = static_cast<U>(lb - cbb[i]);
            const auto shift_r = static_cast<U>(lr - crr[i]);
            U sy = 0;
            U sb = 0;
            U sr = 0;
            U similar = 0;
            for (int k = 0; k < Slots; ++k) {
                const U a = ty[k][i];
                const U b = tb[k][i];
                const U c = tr[k][i];
                const auto match = static_cast<U>((static_cast<U>(a + shift_y) <= span_y) &
                                                  (static_cast<U>(b + shift_b) <= span_b) &
                                                  (static_cast<U>(c + shift_r) <= span_r));
                const auto mask = static_cast<U>(-match);
                sy = static_cast<U>(sy + (a & mask));
                sb = static_cast<U>(sb + (b & mask));
                sr = static_cast<U>(sr + (c & mask));
                similar = static_cast<U>(similar + match);
            }
            out[0][i] = static_cast<std::uint8_t>(rounded_mean_of<Slots>(sy, similar));
            out[1][i] = static_cast<std::uint8_t>(rounded_mean_of<Slots>(sb, similar));
            out[2][i] = static_cast<std::uint8_t>(rounded_mean_of<Slots>(sr, similar));
        }
        for (int i = 0; i < n; ++i)
            y[first + i] = out[0][i];
        for (int i = 0; i < n; ++i)
            cb[first + i] = out[1][i];
        for (int i = 0; i < n; ++i)
            cr[first + i] = out[2][i];
    }
}

// The slots' planes from pixel x on.
inline SlotPlanes shifted(const SlotPlanes& slots, int slot_count, int x)
{
    SlotPlanes rest = slots;
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < slot_count; ++k)
            rest.planes[p][k] += x;
    return rest;
}

inline void average_slots(const SlotPlanes& slots, int slot_count, int centre, PlaneLevels levels, int count,
                          std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr)
{
    switch (slot_count) {
    case 1: average_fixed<1>(slots, centre, levels, count, y, cb, cr); break;
    case 2: average_fixed<2>(slots, centre, levels, count, y, cb, cr); break;
    case 3: average_fixed<3>(slots, centre, levels, count, y, cb, cr); break;
    case 4: average_fixed<4>(slots, centre, levels, count, y, cb, cr); break;
    case 5: average_fixed<5>(slots, centre, levels, count, y, cb, cr); break;
    case 6: average_fixed<6>(slots, centre, levels, count, y, cb, cr); break;
    case 7: average_fixed<7>(slots, centre, levels, count, y, cb, cr); break;
    case 8: average_fixed<8>(slots, centre, levels, count, y, cb, cr); break;
    default: average_fixed<9>(slots, centre, levels, count, y, cb, cr); break;
    }
}

}  // namespace kernels

}  // namespace

}  // namespace dodavorad

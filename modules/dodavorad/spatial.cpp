#include "modules/dodavorad/spatial.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "modules/dodavorad/divide.h"
#include "modules/dodavorad/spatial_avx512.h"

namespace dodavorad {

namespace {

// Pixels on the frame's edge have fewer candidates and are always replaced.
int edge_value(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int x, int width,
               int level)
{
    const int c = row[x];
    int sum = c;
    int count = 1;
    const auto consider = [&](const std::uint8_t* r, int at) {
        if (r == nullptr || at < 0 || at >= width)
            return;
        const int n = r[at];
        if (std::abs(n - c) <= level) {
            sum += n;
            count += 1;
        }
    };
    for (int dx = -1; dx <= 1; ++dx) {
        consider(above, x + dx);
        consider(below, x + dx);
        if (dx != 0)
            consider(row, x + dx);
    }
    return rounded_mean(sum, count);
}

std::int64_t square(int v)
{
    return static_cast<std::int64_t>(v) * v;
}

}  // namespace

namespace {

// Interior pixels first ... last of a row, all in 16-bit lanes; squared
// changes summed in 32 bits, which holds for up to 33025 pixels.
//
// The widened rows hold value + kCountUnit, so adding a similar neighbour
// to one accumulator adds its value to the low 12 bits (at most
// 9 x 255 = 2295) and 1 to the count in the top 4 bits (at most 9): one
// add per neighbour instead of two.
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] std::int32_t interior_chunk(
    const std::uint16_t* __restrict above, const std::uint16_t* __restrict row, const std::uint16_t* __restrict below,
    int first, int last, int level, std::uint8_t* __restrict out)
{
    using U = std::uint16_t;
    const U lv = static_cast<U>(level);
    const auto span = static_cast<U>(2 * lv);
    std::int32_t changes = 0;
    for (int x = first; x <= last; ++x) {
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
        const auto count = static_cast<U>(packed >> kCountShift);
        const auto sum = static_cast<U>(packed & (kCountUnit - 1));
        const auto c = static_cast<U>(centre - kCountUnit);
        // Only 6 ... 9 candidates replace a pixel: the four quotients are
        // 16-bit high multiplies by constants, and the count picks one.
        const auto numerator = static_cast<U>(sum + (count >> 1));
        const auto quotient = [numerator](int d) {
            return static_cast<U>((static_cast<std::uint32_t>(numerator) * static_cast<std::uint32_t>(kReciprocal[d])) >>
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
        mean = pick(mean, q8, count == 8);
        mean = pick(mean, q7, count == 7);
        mean = pick(mean, q6, count == 6);
        const U value = pick(c, mean, count >= 6);
        out[x] = static_cast<std::uint8_t>(value);
        const auto change = static_cast<std::int16_t>(value - c);
        changes += static_cast<std::int32_t>(change) * change;
    }
    return changes;
}

}  // namespace

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void widen_row(const std::uint8_t* __restrict in,
                                                                           int width, std::uint16_t* __restrict out)
{
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<std::uint16_t>(in[x] + kCountUnit);
}

std::int64_t filter_row_interior(const std::uint16_t* above, const std::uint16_t* row, const std::uint16_t* below,
                                 int width, int level, std::uint8_t* out)
{
    // Levels of 255 and more let every neighbour count.
    const int lv = std::min(level, 255);
    constexpr int kChunk = 32768;  // 32768 x 255^2 < 2^31
    std::int64_t changes = 0;
    for (int first = 1; first <= width - 2; first += kChunk)
        changes += interior_chunk(above, row, below, first, std::min(first + kChunk - 1, width - 2), lv, out);
    return changes;
}

namespace {

// Portable rows: the vectorised interior and the edge pixels one by one.
std::int64_t portable_row(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                          const std::uint16_t* wide_above, const std::uint16_t* wide_row,
                          const std::uint16_t* wide_below, int width, int level, std::uint8_t* out)
{
    std::int64_t changes = 0;
    if (above != nullptr && below != nullptr) {
        changes += filter_row_interior(wide_above, wide_row, wide_below, width, level, out);
        for (const int x : {0, width - 1}) {
            out[x] = static_cast<std::uint8_t>(edge_value(above, row, below, x, width, level));
            changes += square(out[x] - row[x]);
        }
        return changes;
    }
    for (int x = 0; x < width; ++x) {
        out[x] = static_cast<std::uint8_t>(edge_value(above, row, below, x, width, level));
        changes += square(out[x] - row[x]);
    }
    return changes;
}

}  // namespace

std::int64_t filter_pass(std::uint8_t* plane, int width, int height, RowBuffers rows, int level, KernelPath path)
{
    const auto w = static_cast<std::size_t>(width);
    const bool fast = path == KernelPath::fastest && cpu_has_avx512();
    // Old values of rows y-1, y and y+1, widened, each with a 0 on both
    // sides, in a ring of four: each row is widened once, before the pass
    // overwrites it, while the row two above it is computed. The fifth row
    // is all 0s and stands for the missing rows above and below the plane.
    const std::size_t stride = w + 2;
    std::fill(rows.wide, rows.wide + wide_row_count * stride, std::uint16_t{0});
    const auto ring_row = [&](int y) { return rows.wide + 1 + static_cast<std::size_t>(y & 3) * stride; };
    const std::uint16_t* zeros = rows.wide + 1 + 4 * stride;
    widen_row(plane, width, ring_row(0));
    if (height > 1)
        widen_row(plane + w, width, ring_row(1));
    std::int64_t changes = 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = plane + static_cast<std::size_t>(y) * w;
        const bool has_above = y > 0;
        const bool has_below = y + 1 < height;
        const bool widen_next = y + 2 < height;
        const std::uint16_t* wide_above = has_above ? ring_row(y - 1) : zeros;
        const std::uint16_t* wide_below = has_below ? ring_row(y + 1) : zeros;
        if (fast) {
            // The kernel reads only the widened rows, which hold the old
            // values, so the new ones go straight into the plane.
            changes += filter_row_avx512(wide_above, ring_row(y), wide_below, width, level, !has_above || !has_below,
                                         row, widen_next ? row + 2 * w : nullptr, ring_row(y + 2));
            continue;
        }
        changes += portable_row(has_above ? rows.old_row : nullptr, row, has_below ? row + w : nullptr, wide_above,
                                ring_row(y), wide_below, width, level, rows.new_row);
        // The old row becomes the next row's `above`; then the new values
        // land.
        std::memcpy(rows.old_row, row, w);
        std::memcpy(row, rows.new_row, w);
        if (widen_next)
            widen_row(row + 2 * w, width, ring_row(y + 2));
    }
    return changes;
}

void filter_plane(std::uint8_t* plane, int width, int height, int level, int weight, RowBuffers rows, TraceFn trace)
{
    const double pixels = static_cast<double>(width) * height;
    if (trace != nullptr)
        trace("filter_plane(denoise=%.2f, level=%d): ", weight / 128.0, level);
    std::int64_t previous = filter_pass(plane, width, height, rows, level);
    if (trace != nullptr)
        trace("sqd=%.4f", static_cast<double>(previous) / pixels);
    for (;;) {
        const std::int64_t current = filter_pass(plane, width, height, rows, level);
        if (trace != nullptr)
            trace(", %.4f", static_cast<double>(current) / pixels);
        // Both sides stay far below 2^63: a pass changes each pixel by at
        // most 255^2, and the factors are at most 128.
        if (current <= 0 || current * 128 >= previous * weight)
            break;
        previous = current;
    }
    if (trace != nullptr)
        trace("\n");
}

}  // namespace dodavorad

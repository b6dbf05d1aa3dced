// Edge-preserving spatial filter: a 3x3 average over the neighbours within
// `level` of the centre, repeated while each pass changes the plane much
// less than the pass before. Interior pixels need five similar neighbours,
// so one-pixel lines and details stay untouched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/dodavorad/kernel_path.h"

namespace dodavorad {

// Scratch rows of the plane's width.
struct RowBuffers {
    std::uint8_t* old_row;    // previous row as it was before the pass
    std::uint8_t* new_row;    // the row being computed
    std::uint16_t* wide;      // wide_row_count rows of width + 2 16-bit values
};

// Four rows widened to 16 bits (three in use, one being filled) and a row
// of zeros, each with one more value at both ends.
inline constexpr int wide_row_count = 5;

// Bytes of scratch space RowBuffers needs for a plane of this width.
constexpr std::size_t row_buffer_bytes(int width)
{
    return 2 * static_cast<std::size_t>(width) +
           wide_row_count * (static_cast<std::size_t>(width) + 2) * sizeof(std::uint16_t);
}

// One pass in place; returns the sum of squared changes.
std::int64_t filter_pass(std::uint8_t* plane, int width, int height, RowBuffers rows, int level,
                         KernelPath path = KernelPath::fastest);

// Rows are widened to 16 bits for the interior kernel, with this offset
// added to every value: the kernel accumulates sum and count in one lane.
inline constexpr int kCountShift = 12;
inline constexpr std::uint16_t kCountUnit = 1U << kCountShift;
void widen_row(const std::uint8_t* in, int width, std::uint16_t* out);

// Interior pixels 1 ... width-2 of one row: new values into `out`; returns
// the sum of squared changes. `above`, `row`, `below` hold the old values
// as widened by `widen_row`.
std::int64_t filter_row_interior(const std::uint16_t* above, const std::uint16_t* row, const std::uint16_t* below,
                                 int width, int level, std::uint8_t* out);

// Passes until the stop rule; with `trace` each pass's mean squared change
// is written to it, as "filter_plane(denoise=..., level=...): sqd=..., ...".
typedef void (*TraceFn)(const char* format, ...) __attribute__((format(printf, 1, 2)));
void filter_plane(std::uint8_t* plane, int width, int height, int level, int weight, RowBuffers rows,
                  TraceFn trace);

}  // namespace dodavorad

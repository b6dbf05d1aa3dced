// Edge-preserving spatial filter: a 3x3 average over the neighbours within
// `level` of the centre, repeated while each pass changes the plane much
// less than the pass before. Interior pixels need five similar neighbours,
// so one-pixel lines and details stay untouched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dodavorad {

// Scratch rows of the plane's width.
struct RowBuffers {
    std::uint16_t* wide;  // wide_row_count rows of width + 2 16-bit values
};

// Four rows widened to 16 bits (three in use, one being filled) and a row
// of zeros, each with one more value at both ends.
inline constexpr int wide_row_count = 5;

// Bytes of scratch space RowBuffers needs for a plane of this width.
constexpr std::size_t row_buffer_bytes(int width)
{
    return wide_row_count * (static_cast<std::size_t>(width) + 2) * sizeof(std::uint16_t);
}

// One pass in place; returns the sum of squared changes.
std::int64_t filter_pass(std::uint8_t* plane, int width, int height, RowBuffers rows, int level);

// Rows are widened to 16 bits for the row kernel, with this offset added to
// every value: the kernel accumulates sum and count in one lane.
inline constexpr int kCountShift = 12;
inline constexpr std::uint16_t kCountUnit = 1U << kCountShift;

// Passes until the stop rule; with `trace` each pass's mean squared change
// is written to it, as "filter_plane(denoise=..., level=...): sqd=..., ...".
typedef void (*TraceFn)(const char* format, ...) __attribute__((format(printf, 1, 2)));
void filter_plane(std::uint8_t* plane, int width, int height, int level, int weight, RowBuffers rows,
                  TraceFn trace);

}  // namespace dodavorad

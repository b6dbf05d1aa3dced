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
    std::uint8_t* old;  // old_row_count rows of `width` bytes
};

// The old values of the row being filtered and of the one above it: the
// pass writes each row in place, while the row below is still unchanged.
inline constexpr int old_row_count = 2;

// Bytes of scratch space RowBuffers needs for a plane of this width.
constexpr std::size_t row_buffer_bytes(int width)
{
    return old_row_count * static_cast<std::size_t>(width);
}

// One pass in place; returns the sum of squared changes.
std::int64_t filter_pass(std::uint8_t* plane, int width, int height, RowBuffers rows, int level);

// Passes until the stop rule; with `trace` each pass's mean squared change
// is written to it, as "filter_plane(denoise=..., level=...): sqd=..., ...".
typedef void (*TraceFn)(const char* format, ...) __attribute__((format(printf, 1, 2)));
void filter_plane(std::uint8_t* plane, int width, int height, int level, int weight, RowBuffers rows,
                  TraceFn trace);

}  // namespace dodavorad

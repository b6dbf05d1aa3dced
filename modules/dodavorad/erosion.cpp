// Erosion of the brightness mask, so that only the inside of bright areas
// is measured, away from their outlines.
#include <cstddef>
#include <cstring>

#include "modules/dodavorad/levels.h"

namespace dodavorad {

namespace {

// Keeps a 1 only where its neighbours in `original` (those that exist) are 1.
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void erode_row(std::uint8_t* __restrict row,
                                                                          const std::uint8_t* __restrict original,
                                                                          int width)
{
    if (width == 1) {
        row[0] = original[0];
        return;
    }
    row[0] = original[0] & original[1];
    for (int x = 1; x < width - 1; ++x)
        row[x] = original[x - 1] & original[x] & original[x + 1];
    row[width - 1] = original[width - 2] & original[width - 1];
}

// The column rule between a row and the one above it: `previous` holds the
// row above as it was before the column rule changed it, and takes this
// row's value before the change.
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void erode_columns(std::uint8_t* __restrict above,
                                                                              std::uint8_t* __restrict row,
                                                                              std::uint8_t* __restrict previous,
                                                                              int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint8_t original = row[x];
        above[x] &= original;
        row[x] = original & previous[x];
        previous[x] = original;
    }
}

}  // namespace

void threshold_and_erode(std::uint8_t* mask, int width, int height, int threshold, std::uint8_t* scratch)
{
    // One sweep: each row is thresholded and eroded along the row, then the
    // column rule joins it to the row above. That is the order of two full
    // passes, as the row rule of a row reads nothing the column rule of
    // earlier rows changes.
    const auto w = static_cast<std::size_t>(width);
    std::uint8_t* original = scratch;
    std::uint8_t* previous = scratch + padded_row_bytes(width);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = mask + static_cast<std::size_t>(y) * w;
        bright_class(row, static_cast<std::size_t>(width), threshold, original);
        erode_row(row, original, width);
        if (y == 0)
            std::memcpy(previous, row, w);
        else
            erode_columns(row - w, row, previous, width);
    }
}

void erode_mask(std::uint8_t* mask, int width, int height, std::uint8_t* scratch)
{
    threshold_and_erode(mask, width, height, 0, scratch);
}

}  // namespace dodavorad

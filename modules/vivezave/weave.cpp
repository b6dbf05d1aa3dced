/*
 * Sums, over odd luma rows, how far the bottom image's row lies from the mean of the top image's
 * rows around it.
 */
#include "modules/vivezave/weave.h"

#include <cstddef>

namespace vivezave {

std::int64_t weave_error_row(const std::uint8_t* above, const std::uint8_t* own, const std::uint8_t* below, int width)
{
    std::int64_t sum = 0;
    for (int x = 0; x < width; ++x) {
        const int d = 2 * own[x] - above[x] - below[x];
        sum += d < 0 ? -d : d;
    }
    return sum;
}

std::int64_t weave_error(const Image444& top, const Image444& bottom)
{
    const auto w = static_cast<std::size_t>(top.width);
    std::int64_t sum = 0;
    // Stops while y+1 < height so the row below exists; heights under 3 give 0.
    for (int y = 1; y + 1 < top.height; y += 2) {
        const auto row = static_cast<std::size_t>(y) * w;
        sum += weave_error_row(top.y + row - w, bottom.y + row, top.y + row + w, top.width);
    }
    return sum;
}

}  // namespace vivezave

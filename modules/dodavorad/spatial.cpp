#include "modules/dodavorad/spatial.h"

#include <algorithm>

#include "modules/dodavorad/dsp.h"

namespace dodavorad {

std::int64_t filter_pass(std::uint8_t* plane, int width, int height, RowBuffers rows, int level)
{
    const DenoiseDsp& dsp = denoise_dsp();
    const auto w = static_cast<std::size_t>(width);
    // Every new value is computed from old ones: before a row is
    // overwritten its old values are kept, and the row below is read from
    // the plane, which the pass has not reached yet.
    std::int64_t changes = 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = plane + static_cast<std::size_t>(y) * w;
        std::uint8_t* old = rows.old + static_cast<std::size_t>(y & 1) * w;
        const std::uint8_t* old_above = y > 0 ? rows.old + static_cast<std::size_t>((y - 1) & 1) * w : nullptr;
        const std::uint8_t* below = y + 1 < height ? row + w : nullptr;
        std::copy(row, row + w, old);
        changes += dsp.filter_row(old_above, old, below, width, level, row);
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

#include "modules/dodavorad/spatial.h"

#include <algorithm>

#include "modules/dodavorad/dsp.h"

namespace dodavorad {

std::int64_t filter_pass(std::uint8_t* plane, int width, int height, RowBuffers rows, int level)
{
    const DenoiseDsp& dsp = denoise_dsp();
    const auto w = static_cast<std::size_t>(width);
    // Old values of rows y-1, y and y+1, widened, each with a 0 on both
    // sides, in a ring of four: each row is widened once, before the pass
    // overwrites it, while the row two above it is computed. The fifth row
    // is all 0s and stands for the missing rows above and below the plane.
    // The kernel reads only the widened rows, which hold the old values, so
    // the new ones go straight into the plane.
    const std::size_t stride = w + 2;
    std::fill(rows.wide, rows.wide + wide_row_count * stride, std::uint16_t{0});
    const auto ring_row = [&](int y) { return rows.wide + 1 + static_cast<std::size_t>(y & 3) * stride; };
    const std::uint16_t* zeros = rows.wide + 1 + 4 * stride;
    dsp.widen_row(plane, width, ring_row(0));
    if (height > 1)
        dsp.widen_row(plane + w, width, ring_row(1));
    std::int64_t changes = 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = plane + static_cast<std::size_t>(y) * w;
        const bool has_above = y > 0;
        const bool has_below = y + 1 < height;
        const bool widen_next = y + 2 < height;
        changes += dsp.filter_row(has_above ? ring_row(y - 1) : zeros, ring_row(y), has_below ? ring_row(y + 1) : zeros,
                                  width, level, !has_above || !has_below, row, widen_next ? row + 2 * w : nullptr,
                                  ring_row(y + 2));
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

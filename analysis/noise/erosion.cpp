// Erosion of the brightness mask, so that only the inside of bright areas
// is measured, away from their outlines.
#include <cstddef>
#include <cstring>

#include "analysis/noise/dsp.h"
#include "analysis/noise/levels.h"

namespace analysis {

void threshold_and_erode(std::uint8_t* mask, int width, int height, int threshold, std::uint8_t* scratch)
{
    // One sweep: each row is thresholded and eroded along the row, then the
    // column rule joins it to the row above. That is the order of two full
    // passes, as the row rule of a row reads nothing the column rule of
    // earlier rows changes.
    const auto w = static_cast<std::size_t>(width);
    std::uint8_t* original = scratch;
    std::uint8_t* previous = scratch + padded_row_bytes(width);
    const NoiseDsp& dsp = noise_dsp();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = mask + static_cast<std::size_t>(y) * w;
        dsp.bright_class(row, static_cast<std::size_t>(width), threshold, original);
        dsp.erode_row(row, original, width);
        if (y == 0)
            std::memcpy(previous, row, w);
        else
            dsp.erode_columns(row - w, row, previous, width);
    }
}

void erode_mask(std::uint8_t* mask, int width, int height, std::uint8_t* scratch)
{
    threshold_and_erode(mask, width, height, 0, scratch);
}

}  // namespace analysis

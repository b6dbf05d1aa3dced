// The brightness mask: which pixels are bright enough to measure noise in.
#include <algorithm>
#include <cstddef>

#include "modules/dodavorad/count.h"
#include "modules/dodavorad/levels.h"
#include "modules/dodavorad/dsp.h"
#include "modules/dodavorad/kernels.h"

namespace dodavorad {

std::uint8_t brightness(int v)
{
    return kernels::root_of_third(v);
}

void brightness_of_pixels(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n,
                          std::uint8_t* out)
{
    denoise_dsp().brightness(y, cb, cr, n, out);
}

int brightness_threshold(const Image444& image, std::uint8_t* mask)
{
    const auto n = static_cast<std::size_t>(image.pixels);
    // Exclude the darkest fifth; pixels of 128 and above always stay. A
    // coarse round over thresholds 7, 15, ..., 127, counted chunk by chunk
    // while the brightness is still in the cache, finds the eight values
    // the answer lies in, a fine round the value.
    const std::int64_t budget = image.pixels / 5;
    AtMostCounter coarse(spaced_thresholds(7, 8, 127));
    const DenoiseDsp& dsp = denoise_dsp();
    constexpr std::size_t kChunk = kMaxPendingBlocks * kCountLanes;
    for (std::size_t first = 0; first < n; first += kChunk) {
        const std::size_t count = std::min(kChunk, n - first);
        dsp.brightness(image.y + first, image.cb + first, image.cr + first, count, mask + first);
        coarse.add(mask + first, count);
    }
    const int band = first_reaching(coarse.counts(), budget);
    if (band < 0)
        return 127;
    const int first = 8 * band;
    const Counts fine = count_at_most(mask, n, spaced_thresholds(first, 1, first + 7));
    return answer_from(first + first_reaching(fine, budget));
}

void bright_class(const std::uint8_t* brightness, std::size_t n, int threshold, std::uint8_t* out)
{
    denoise_dsp().bright_class(brightness, n, threshold, out);
}

int mark_bright(const Image444& image, std::uint8_t* mask)
{
    const int threshold = brightness_threshold(image, mask);
    bright_class(mask, static_cast<std::size_t>(image.pixels), threshold, mask);
    return threshold;
}

}  // namespace dodavorad

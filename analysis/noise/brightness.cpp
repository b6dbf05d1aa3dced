// The brightness mask: which pixels are bright enough to measure noise in.
#include <algorithm>
#include <cstddef>

#include "analysis/noise/count.h"
#include "analysis/noise/dsp.h"
#include "analysis/noise/kernels.h"
#include "analysis/noise/levels.h"

namespace analysis {

std::uint8_t brightness(int v)
{
    return kernels::root_of_third(v);
}

void brightness_of_pixels(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n,
                          std::uint8_t* out)
{
    noise_dsp().brightness(y, cb, cr, n, out);
}

namespace {

// The darkest-fifth rule counts thresholds up to this; k0 beyond it means
// the threshold 127.
constexpr int kLastThreshold = 127;

// The coarse round's thresholds 7, 15, ..., 127.
Thresholds coarse_thresholds()
{
    return spaced_thresholds(7, 8, kLastThreshold);
}

// k0 from the coarse round's counts: they give the eight values k0 lies
// in, a fine round over the brightness the value.
int k0_from_coarse(const std::uint8_t* brightness, std::size_t n, const Counts& coarse, std::int64_t budget)
{
    const int band = first_reaching(coarse, budget);
    if (band < 0)
        return kLastThreshold + 1;
    const int first = 8 * band;
    const Counts fine = count_at_most(brightness, n, spaced_thresholds(first, 1, first + 7), 2);
    return first + first_reaching(fine, budget);
}

}  // namespace

int brightness_threshold(const Image444& image, std::uint8_t* mask, int& guess)
{
    const auto n = static_cast<std::size_t>(image.pixels);
    // Exclude the darkest fifth; pixels of 128 and above always stay. The
    // first round, counted chunk by chunk while the brightness is still in
    // the cache, is the window around the last frame's k0 when there is
    // one, else the coarse round.
    const std::int64_t budget = image.pixels / 5;
    const bool windowed = guess >= 0;
    const int first = windowed ? window_first(guess, kLastThreshold) : 0;
    AtMostCounter counter(windowed ? spaced_thresholds(first, 1, kLastThreshold) : coarse_thresholds(),
                          windowed ? 1 : kThresholdGroups);
    const NoiseDsp& dsp = noise_dsp();
    constexpr std::size_t kChunk = kMaxPendingBlocks * kCountLanes;
    for (std::size_t at = 0; at < n; at += kChunk) {
        const std::size_t count = std::min(kChunk, n - at);
        dsp.brightness(image.y + at, image.cb + at, image.cr + at, count, mask + at);
        counter.add(mask + at, count);
    }
    int k0 = -1;
    if (windowed) {
        k0 = k0_in_window(counter.counts(), first, kLastThreshold, budget);
        if (k0 < 0)
            k0 = k0_from_coarse(mask, n, count_at_most(mask, n, coarse_thresholds()), budget);
    } else {
        k0 = k0_from_coarse(mask, n, counter.counts(), budget);
    }
    guess = k0;
    return answer_from(k0);
}

void bright_class(const std::uint8_t* brightness, std::size_t n, int threshold, std::uint8_t* out)
{
    noise_dsp().bright_class(brightness, n, threshold, out);
}

int mark_bright(const Image444& image, std::uint8_t* mask)
{
    int no_guess = -1;
    const int threshold = brightness_threshold(image, mask, no_guess);
    bright_class(mask, static_cast<std::size_t>(image.pixels), threshold, mask);
    return threshold;
}

}  // namespace analysis

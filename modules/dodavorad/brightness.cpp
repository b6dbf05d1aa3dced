// The brightness mask: which pixels are bright enough to measure noise in.
#include <algorithm>
#include <cstddef>

#include "modules/dodavorad/count.h"
#include "modules/dodavorad/levels.h"
#include "modules/dodavorad/levels_avx512.h"

namespace dodavorad {

namespace {

// floor(sqrt(v / 3)) in floats, with no integer division: v is exact in a
// float, and the float nearest 1/3 lies above it, so a v that is 3 x m
// gives m or a hair above, never below. Otherwise v / 3 lies at least 1/3
// from an integer, far beyond the rounding of the product. The rounded root
// of a value below (k + 1)^2 then stays below k + 1, since the root is at
// least 1/512 from it and floats near 256 are 1/32768 apart, so truncation
// gives the exact integer root. (A test checks every v.)
constexpr std::uint8_t root_of_third(int v)
{
    constexpr float kThird = 1.0F / 3.0F;
    return static_cast<std::uint8_t>(static_cast<int>(__builtin_sqrtf(static_cast<float>(v) * kThird)));
}

// Brightness b = floor(sqrt((Y^2 + (2Cr-256)^2 + (2Cb-256)^2) / 3)) of every pixel.
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void write_brightness(
    const std::uint8_t* __restrict y, const std::uint8_t* __restrict cb, const std::uint8_t* __restrict cr,
    std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < n; ++i) {
        const int luma = y[i];
        const int red = 2 * cr[i] - 256;
        const int blue = 2 * cb[i] - 256;
        out[i] = root_of_third(luma * luma + red * red + blue * blue);
    }
}

}  // namespace

std::uint8_t brightness(int v)
{
    return root_of_third(v);
}

void brightness_of_pixels(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n,
                          std::uint8_t* out, KernelPath path)
{
    std::size_t done = 0;
    if (path == KernelPath::fastest && cpu_has_avx512()) {
        write_brightness_avx512(y, cb, cr, n / 64, out);
        done = n / 64 * 64;
    }
    write_brightness(y + done, cb + done, cr + done, n - done, out + done);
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
    constexpr std::size_t kChunk = kMaxPendingBlocks * kCountLanes;
    for (std::size_t first = 0; first < n; first += kChunk) {
        const std::size_t count = std::min(kChunk, n - first);
        brightness_of_pixels(image.y + first, image.cb + first, image.cr + first, count, mask + first);
        coarse.add(mask + first, count);
    }
    const int band = first_reaching(coarse.counts(), budget);
    if (band < 0)
        return 127;
    const int first = 8 * band;
    const Counts fine = count_at_most(mask, n, spaced_thresholds(first, 1, first + 7));
    return answer_from(first + first_reaching(fine, budget));
}

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void bright_class(const std::uint8_t* brightness,
                                                                             std::size_t n, int threshold,
                                                                             std::uint8_t* out)
{
    const auto limit = static_cast<std::uint8_t>(threshold);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(brightness[i] > limit ? 1 : 0);
}

int mark_bright(const Image444& image, std::uint8_t* mask)
{
    const int threshold = brightness_threshold(image, mask);
    bright_class(mask, static_cast<std::size_t>(image.pixels), threshold, mask);
    return threshold;
}

}  // namespace dodavorad

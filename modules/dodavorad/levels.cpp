#include "modules/dodavorad/levels.h"

#include <algorithm>
#include <cstring>

namespace dodavorad {

namespace {

using Histogram = std::array<std::int64_t, 256>;

// Counting into four histograms in turn keeps runs of equal values (flat
// areas) from waiting on the previous increment of the same bin. One bin
// past the 256 takes values that are counted only to avoid a branch; it is
// left out of the result. A part never exceeds 2^31: frames have fewer
// pixels.
constexpr int kDiscarded = 256;

struct SplitHistogram {
    std::array<std::array<std::int32_t, kDiscarded + 1>, 4> parts{};

    void add(int lane, int value) { parts[static_cast<std::size_t>(lane & 3)][static_cast<std::size_t>(value)] += 1; }

    Histogram merged() const
    {
        Histogram bins{};
        for (const auto& part : parts)
            for (std::size_t k = 0; k < bins.size(); ++k)
                bins[k] += part[k];
        return bins;
    }
};

// First k >= 1 at which `budget` minus bins 1 ... k is no longer positive,
// minus 1; `last` when it stays positive through bin `last`.
int bin_where_budget_ends(std::int64_t budget, const Histogram& bins, int last)
{
    for (int k = 1; k <= last; ++k) {
        budget -= bins[static_cast<std::size_t>(k)];
        if (budget <= 0)
            return k - 1;
    }
    return last;
}

// Keeps a 1 only where its neighbours in `original` (those that exist) are 1.
void erode_row(std::uint8_t* row, const std::uint8_t* original, int width)
{
    if (width == 1)
        return;
    row[0] = original[0] & original[1];
    for (int x = 1; x < width - 1; ++x)
        row[x] = original[x - 1] & original[x] & original[x + 1];
    row[width - 1] = original[width - 2] & original[width - 1];
}

// floor(sqrt(n)) through the float square root: n below 2^16 is exact in a
// float, and the rounded root of a non-square lies at least 1/512 below
// the next integer, far more than a float's spacing there, so truncation
// gives the exact integer root.
constexpr std::uint8_t root_of(int n)
{
    return static_cast<std::uint8_t>(static_cast<int>(__builtin_sqrtf(static_cast<float>(n))));
}

// Brightness b = floor(sqrt((Y^2 + (2Cr-256)^2 + (2Cb-256)^2) / 3)) of every pixel.
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void write_brightness(
    const std::uint8_t* __restrict y, const std::uint8_t* __restrict cb, const std::uint8_t* __restrict cr, int n,
    std::uint8_t* __restrict out)
{
    for (int i = 0; i < n; ++i) {
        const int luma = y[i];
        const int red = 2 * cr[i] - 256;
        const int blue = 2 * cb[i] - 256;
        out[i] = root_of((luma * luma + red * red + blue * blue) / 3);
    }
}

}  // namespace

std::uint8_t brightness_root(int n)
{
    return root_of(n);
}

int mark_bright(const Image444& image, std::uint8_t* mask)
{
    const int n = image.pixels;
    write_brightness(image.y, image.cb, image.cr, n, mask);
    SplitHistogram split;
    for (int i = 0; i < n; ++i)
        split.add(i, mask[i]);
    const Histogram bins = split.merged();
    // Exclude the darkest fifth; pixels of 128 and above always stay.
    const int threshold = bin_where_budget_ends(n / 5 - bins[0], bins, 127);
    for (int i = 0; i < n; ++i)
        mask[i] = static_cast<std::uint8_t>(threshold < mask[i] ? 1 : 0);
    return threshold;
}

void erode_mask(std::uint8_t* mask, int width, int height, std::uint8_t* scratch)
{
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = mask + static_cast<std::size_t>(y) * w;
        std::memcpy(scratch, row, w);
        erode_row(row, scratch, width);
    }
    // Columns, row by row: `scratch` keeps the row above as it was before
    // this pass changed it.
    if (height == 1)
        return;
    std::memcpy(scratch, mask, w);
    for (int y = 1; y < height; ++y) {
        std::uint8_t* above = mask + static_cast<std::size_t>(y - 1) * w;
        std::uint8_t* row = above + w;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t original = row[x];
            above[x] &= original;
            row[x] = original & scratch[x];
            scratch[x] = original;
        }
    }
}

namespace {

// The difference of the pair around each middle pixel, or kDiscarded when
// the middle pixel is outside the mask.
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void pair_differences(
    const std::uint8_t* __restrict p, const std::uint8_t* __restrict m, int width, std::uint16_t* __restrict out)
{
    for (int x = 2; x < width; ++x) {
        const auto d = static_cast<std::uint16_t>(std::max(p[x], p[x - 2]) - std::min(p[x], p[x - 2]));
        out[x] = m[x - 1] != 0 ? d : static_cast<std::uint16_t>(kDiscarded);
    }
}

}  // namespace

int plane_noise_level(const std::uint8_t* plane, const std::uint8_t* mask, int width, int height,
                      std::uint16_t* scratch)
{
    // Differences first, in a loop that vectorises; then only the counting
    // is left one by one.
    SplitHistogram split;
    for (int y = 0; y < height; ++y) {
        const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        pair_differences(plane + offset, mask + offset, width, scratch);
        for (int x = 2; x < width; ++x)
            split.add(x, scratch[x]);
    }
    const Histogram bins = split.merged();
    std::int64_t pairs = 0;
    for (const std::int64_t n : bins)
        pairs += n;
    if (pairs == 0)
        return 0;
    return bin_where_budget_ends(pairs * 95 / 100 - bins[0], bins, 255);
}

namespace {

// A tenth of the average luma of the masked pixels: noise is never taken to
// be more than that.
int luma_cap(const Image444& image, const std::uint8_t* mask)
{
    std::int64_t count = 0;
    std::int64_t sum = 0;
    for (int i = 0; i < image.pixels; ++i) {
        count += mask[i];
        sum += mask[i] * image.y[i];
    }
    return count == 0 ? 0 : static_cast<int>(sum / count / 10);
}

}  // namespace

void detect_levels(PlaneLevels& levels, const Image444& image, std::uint8_t* mask, std::uint8_t* scratch,
                   std::uint16_t* wide_scratch)
{
    mark_bright(image, mask);
    erode_mask(mask, image.width, image.height, scratch);
    if (levels.y < 0)
        levels.y = std::min(plane_noise_level(image.y, mask, image.width, image.height, wide_scratch),
                            luma_cap(image, mask));
    if (levels.cb < 0)
        levels.cb = plane_noise_level(image.cb, mask, image.width, image.height, wide_scratch);
    if (levels.cr < 0)
        levels.cr = plane_noise_level(image.cr, mask, image.width, image.height, wide_scratch);
}

}  // namespace dodavorad

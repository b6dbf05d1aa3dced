#include "modules/dodavorad/levels.h"

#include <algorithm>
#include <cstring>

namespace dodavorad {

namespace {

constexpr int kMaxBrightnessSquare = (3 * 255 * 255 + 2 * 256 * 256) / 3;

constexpr std::array<std::uint8_t, kMaxBrightnessSquare + 1> make_roots()
{
    std::array<std::uint8_t, kMaxBrightnessSquare + 1> roots{};
    int r = 0;
    for (int n = 0; n <= kMaxBrightnessSquare; ++n) {
        while ((r + 1) * (r + 1) <= n)
            ++r;
        roots[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(r);
    }
    return roots;
}

constexpr auto kRoots = make_roots();

using Histogram = std::array<std::int64_t, 256>;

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

}  // namespace

std::uint8_t brightness_root(int n)
{
    return kRoots[static_cast<std::size_t>(n)];
}

int mark_bright(const Image444& image, std::uint8_t* mask)
{
    const int n = image.pixels;
    Histogram bins{};
    for (int i = 0; i < n; ++i) {
        const int y = image.y[i];
        const int cr = 2 * image.cr[i] - 256;
        const int cb = 2 * image.cb[i] - 256;
        const std::uint8_t b = kRoots[static_cast<std::size_t>((y * y + cr * cr + cb * cb) / 3)];
        mask[i] = b;
        bins[b] += 1;
    }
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

int plane_noise_level(const std::uint8_t* plane, const std::uint8_t* mask, int width, int height)
{
    Histogram bins{};
    std::int64_t pairs = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::uint8_t* m = mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 2; x < width; ++x) {
            if (m[x - 1] == 0)
                continue;
            pairs += 1;
            bins[static_cast<std::size_t>(std::abs(p[x] - p[x - 2]))] += 1;
        }
    }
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

void detect_levels(PlaneLevels& levels, const Image444& image, std::uint8_t* mask, std::uint8_t* scratch)
{
    mark_bright(image, mask);
    erode_mask(mask, image.width, image.height, scratch);
    if (levels.y < 0)
        levels.y = std::min(plane_noise_level(image.y, mask, image.width, image.height), luma_cap(image, mask));
    if (levels.cb < 0)
        levels.cb = plane_noise_level(image.cb, mask, image.width, image.height);
    if (levels.cr < 0)
        levels.cr = plane_noise_level(image.cr, mask, image.width, image.height);
}

}  // namespace dodavorad

#include "modules/dodavorad/levels.h"

#include <algorithm>
#include <cstring>

#include "modules/dodavorad/count.h"
#include "modules/dodavorad/levels_avx512.h"

namespace dodavorad {

namespace {

// Thresholds first, first + step, ...; those past `last` repeat it.
Thresholds spaced(int first, int step, int last)
{
    Thresholds t{};
    for (int i = 0; i < kThresholds; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min(first + i * step, last));
    return t;
}

// Index of the first threshold whose count reaches `budget`, or -1.
int first_reaching(const Counts& counts, std::int64_t budget)
{
    for (int i = 0; i < kThresholds; ++i)
        if (counts[static_cast<std::size_t>(i)] >= budget)
            return i;
    return -1;
}

// Both rules subtract bins 1, 2, ... from a budget that already lost bin 0
// and answer k - 1 at the first k whose running rest is no longer positive:
// with C(k) the count of values <= k, that is the first k >= 1 where
// C(k) >= budget. Given that k0 is the first such k >= 0, the answer is
// max(k0, 1) - 1.
int answer_from(int k0)
{
    return std::max(k0, 1) - 1;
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
    const std::uint8_t* __restrict y, const std::uint8_t* __restrict cb, const std::uint8_t* __restrict cr, int n,
    std::uint8_t* __restrict out)
{
    for (int i = 0; i < n; ++i) {
        const int luma = y[i];
        const int red = 2 * cr[i] - 256;
        const int blue = 2 * cb[i] - 256;
        out[i] = root_of_third(luma * luma + red * red + blue * blue);
    }
}

// 1 where the value is above the threshold, else 0.
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void keep_above(std::uint8_t* values, std::size_t n,
                                                                           std::uint8_t threshold)
{
    for (std::size_t i = 0; i < n; ++i)
        values[i] = static_cast<std::uint8_t>(values[i] > threshold ? 1 : 0);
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
    if (path == KernelPath::fastest && cpu_has_avx512bw()) {
        write_brightness_avx512(y, cb, cr, n / 64, out);
        done = n / 64 * 64;
    }
    write_brightness(y + done, cb + done, cr + done, static_cast<int>(n - done), out + done);
}

int mark_bright(const Image444& image, std::uint8_t* mask)
{
    const auto n = static_cast<std::size_t>(image.pixels);
    brightness_of_pixels(image.y, image.cb, image.cr, n, mask);
    // Exclude the darkest fifth; pixels of 128 and above always stay. A
    // coarse round over thresholds 7, 15, ..., 127 finds the eight values
    // the answer lies in, a fine round the value.
    const std::int64_t budget = image.pixels / 5;
    const Counts coarse = count_at_most(mask, n, spaced(7, 8, 127));
    const int band = first_reaching(coarse, budget);
    int threshold = 127;
    if (band >= 0) {
        const int first = 8 * band;
        const Counts fine = count_at_most(mask, n, spaced(first, 1, first + 7));
        threshold = answer_from(first + first_reaching(fine, budget));
    }
    keep_above(mask, n, static_cast<std::uint8_t>(threshold));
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

// Differences of the pairs around the middle pixels 1 ... width-2 of a row,
// 255 where the middle pixel is outside the mask and in the padding up to
// whole blocks. 255 is never counted: a budget of at most 95 % of the pairs
// is always reached by k = 254.
constexpr std::uint8_t kUncounted = 255;

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void pair_differences(
    const std::uint8_t* __restrict p, const std::uint8_t* __restrict m, int width, std::uint8_t* __restrict out)
{
    for (int x = 2; x < width; ++x) {
        const std::uint8_t a = p[x];
        const std::uint8_t b = p[x - 2];
        const std::uint8_t high = a > b ? a : b;
        const std::uint8_t low = a > b ? b : a;
        const auto d = static_cast<std::uint8_t>(high - low);
        out[x - 2] = m[x - 1] != 0 ? d : kUncounted;
    }
}

}  // namespace

namespace {

// What the rules need of the mask besides the pixels themselves.
struct MaskTotals {
    std::int64_t middles = 0;  // masked pixels off the first and last column: the pairs
    std::int64_t masked = 0;   // masked pixels
    std::int64_t luma = 0;     // sum of their luma
};

// One row's masked pixels and their luma sum, in 32 bits: a row has fewer
// than 2^31 / 255 pixels.
struct RowTotals {
    std::int32_t masked;
    std::int32_t luma;
};

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] RowTotals row_totals(const std::uint8_t* __restrict m,
                                                                                const std::uint8_t* __restrict y,
                                                                                int width)
{
    std::int32_t masked = 0;
    std::int32_t luma = 0;
    for (int x = 0; x < width; ++x) {
        masked += m[x];
        luma += static_cast<std::uint8_t>(y[x] & -m[x]);  // mask bytes are 0 or 1
    }
    return {masked, luma};
}

MaskTotals mask_totals(const std::uint8_t* mask, const std::uint8_t* luma, int width, int height)
{
    MaskTotals t;
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* m = mask + static_cast<std::size_t>(y) * w;
        const RowTotals row = row_totals(m, luma + static_cast<std::size_t>(y) * w, width);
        t.masked += row.masked;
        t.luma += row.luma;
        t.middles += row.masked - (width > 1 ? m[0] + m[width - 1] : m[0]);
    }
    return t;
}

int noise_level(const std::uint8_t* plane, const std::uint8_t* mask, int width, int height, std::int64_t pairs,
                std::uint8_t* scratch)
{
    if (pairs == 0)
        return 0;
    const auto w = static_cast<std::size_t>(width);
    const std::int64_t budget = pairs * 95 / 100;
    const std::size_t row_values = detection_scratch_bytes(width - 2);
    std::fill(scratch, scratch + row_values, kUncounted);
    // Sixteen thresholds per round over the rows; noise levels are small,
    // so one round nearly always finds the answer.
    for (int first = 0; first < kUncounted; first += kThresholds) {
        AtMostCounter counter(spaced(first, 1, kUncounted - 1));
        for (int y = 0; y < height; ++y) {
            const auto offset = static_cast<std::size_t>(y) * w;
            pair_differences(plane + offset, mask + offset, width, scratch);
            counter.add(scratch, row_values);
        }
        const int found = first_reaching(counter.counts(), budget);
        if (found >= 0)
            return answer_from(first + found);
    }
    return kUncounted - 1;
}

}  // namespace

int plane_noise_level(const std::uint8_t* plane, const std::uint8_t* mask, int width, int height,
                      std::uint8_t* scratch)
{
    return noise_level(plane, mask, width, height, mask_totals(mask, plane, width, height).middles, scratch);
}

void detect_levels(PlaneLevels& levels, const Image444& image, std::uint8_t* mask, std::uint8_t* scratch)
{
    const int w = image.width;
    const int h = image.height;
    mark_bright(image, mask);
    erode_mask(mask, w, h, scratch);
    const MaskTotals totals = mask_totals(mask, image.y, w, h);
    if (levels.y < 0) {
        // A tenth of the average luma of the masked pixels: noise is never
        // taken to be more than that.
        const int cap = totals.masked == 0 ? 0 : static_cast<int>(totals.luma / totals.masked / 10);
        levels.y = std::min(noise_level(image.y, mask, w, h, totals.middles, scratch), cap);
    }
    if (levels.cb < 0)
        levels.cb = noise_level(image.cb, mask, w, h, totals.middles, scratch);
    if (levels.cr < 0)
        levels.cr = noise_level(image.cr, mask, w, h, totals.middles, scratch);
}

}  // namespace dodavorad

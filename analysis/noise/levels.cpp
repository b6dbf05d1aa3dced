#include "analysis/noise/levels.h"

#include <algorithm>

#include "analysis/noise/count.h"
#include "analysis/noise/dsp.h"

namespace analysis {

namespace {

// Pair differences of this value are never counted: a budget of at most
// 95 % of the pairs is always reached by k = 254. The pair rows hold it
// where the middle pixel is outside the mask and in the padding up to whole
// blocks.
constexpr std::uint8_t kUncounted = kUncountedPair;

// What the rules need of the mask besides the pixels themselves.
struct MaskTotals {
    std::int64_t middles = 0;  // masked pixels off the first and last column: the pairs
    std::int64_t masked = 0;   // masked pixels
    std::int64_t luma = 0;     // sum of their luma
};

// Masked pixels and their luma sum over a run of at most kRunPixels, in 32
// bits: 255 x kRunPixels < 2^31.
constexpr int kRunPixels = 1 << 23;

void add_row_totals(const NoiseDsp& dsp, MaskTotals& t, const std::uint8_t* m, const std::uint8_t* luma,
                    int width)
{
    std::int64_t masked = 0;
    for (int first = 0; first < width; first += kRunPixels) {
        const RowTotals run = dsp.row_totals(m + first, luma + first, std::min(kRunPixels, width - first));
        masked += run.masked;
        t.luma += run.luma;
    }
    t.masked += masked;
    t.middles += masked - (width > 1 ? m[0] + m[width - 1] : m[0]);
}

MaskTotals mask_totals(const std::uint8_t* mask, const std::uint8_t* luma, int width, int height)
{
    MaskTotals t;
    const NoiseDsp& dsp = noise_dsp();
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y)
        add_row_totals(dsp, t, mask + static_cast<std::size_t>(y) * w, luma + static_cast<std::size_t>(y) * w, width);
    return t;
}

// Pair differences are counted up to this threshold; k0 beyond it means
// the level 254.
constexpr int kLastThreshold = kUncounted - 1;

// Noise detection for one plane: a round of sixteen thresholds from `first`
// on over the rows, or of the four around the last frame's k0. Noise levels
// are small, so the first round nearly always finds the answer.
class NoiseRule {
public:
    static NoiseRule round_from(const std::uint8_t* plane, int first)
    {
        return NoiseRule(plane, first, false);
    }

    static NoiseRule window_around(const std::uint8_t* plane, int guess)
    {
        return NoiseRule(plane, window_first(guess, kLastThreshold), true);
    }

    // Counts the pairs of row y; `scratch` holds a padded row of values.
    void add_row(const std::uint8_t* mask, int width, int y, std::uint8_t* scratch)
    {
        const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        dsp_.pair_differences(plane_ + offset, mask + offset, width, scratch);
        counter_.add(scratch, padded_row_bytes(width - 2));
    }

    // k0, or -1 when it lies outside this round's thresholds. A round is
    // only counted once the rounds below it have not found k0.
    int k0(std::int64_t budget)
    {
        const Counts counts = counter_.counts();
        if (windowed_)
            return k0_in_window(counts, first_, kLastThreshold, budget);
        const int found = first_reaching(counts, budget);
        return found < 0 ? -1 : first_ + found;
    }

private:
    NoiseRule(const std::uint8_t* plane, int first, bool windowed)
        : plane_(plane), first_(first), windowed_(windowed), dsp_(noise_dsp()),
          counter_(spaced_thresholds(first, 1, kLastThreshold), windowed ? 1 : kThresholdGroups)
    {
    }

    const std::uint8_t* plane_;
    int first_;
    bool windowed_;
    const NoiseDsp& dsp_;
    AtMostCounter counter_;
};

// k0 of a plane whose rounds below `first` have not found it.
int later_rounds(const std::uint8_t* plane, const std::uint8_t* mask, int width, int height, std::int64_t budget,
                 int first, std::uint8_t* scratch)
{
    for (; first <= kLastThreshold; first += kThresholds) {
        NoiseRule rule = NoiseRule::round_from(plane, first);
        for (int y = 0; y < height; ++y)
            rule.add_row(mask, width, y, scratch);
        const int k0 = rule.k0(budget);
        if (k0 >= 0)
            return k0;
    }
    return kLastThreshold + 1;
}

// The padding of the pair rows holds values that are never counted.
void prepare_pair_row(std::uint8_t* scratch, int width)
{
    std::fill(scratch, scratch + padded_row_bytes(width - 2), kUncounted);
}

}  // namespace

int plane_noise_level(const std::uint8_t* plane, const std::uint8_t* mask, int width, int height,
                      std::uint8_t* scratch)
{
    const std::int64_t pairs = mask_totals(mask, plane, width, height).middles;
    if (pairs == 0)
        return 0;
    prepare_pair_row(scratch, width);
    return answer_from(later_rounds(plane, mask, width, height, pairs * 95 / 100, 0, scratch));
}

void detect_levels(PlaneLevels& levels, const Image444& image, std::uint8_t* mask, std::uint8_t* scratch,
                   LevelHints& hints)
{
    const int w = image.width;
    const int h = image.height;
    const bool detect_luma = levels.y < 0;
    const int threshold = brightness_threshold(image, mask, hints.bright);
    threshold_and_erode(mask, w, h, threshold, scratch);

    // One sweep over the rows takes the mask's totals and the first round
    // of every plane to detect, while each mask row is in the cache: the
    // window around the last frame's answer, or the first sixteen
    // thresholds.
    int* const wanted[3] = {&levels.y, &levels.cb, &levels.cr};
    const std::uint8_t* const planes[3] = {image.y, image.cb, image.cr};
    const auto first_round = [&](std::size_t p) {
        return hints.planes[p] >= 0 ? NoiseRule::window_around(planes[p], hints.planes[p])
                                    : NoiseRule::round_from(planes[p], 0);
    };
    NoiseRule rules[3] = {first_round(0), first_round(1), first_round(2)};
    prepare_pair_row(scratch, w);
    MaskTotals totals;
    const NoiseDsp& dsp = noise_dsp();
    const auto row_bytes = static_cast<std::size_t>(w);
    for (int y = 0; y < h; ++y) {
        add_row_totals(dsp, totals, mask + static_cast<std::size_t>(y) * row_bytes,
                       image.y + static_cast<std::size_t>(y) * row_bytes, w);
        for (std::size_t p = 0; p < 3; ++p)
            if (*wanted[p] < 0)
                rules[p].add_row(mask, w, y, scratch);
    }

    const std::int64_t budget = totals.middles * 95 / 100;
    for (std::size_t p = 0; p < 3; ++p) {
        int& level = *wanted[p];
        if (level >= 0)
            continue;
        if (totals.middles == 0) {
            level = 0;
            continue;
        }
        int k0 = rules[p].k0(budget);
        if (k0 < 0)
            k0 = later_rounds(planes[p], mask, w, h, budget, hints.planes[p] >= 0 ? 0 : kThresholds, scratch);
        hints.planes[p] = k0;
        level = answer_from(k0);
    }
    // A tenth of the average luma of the masked pixels: noise is never taken
    // to be more than that.
    if (detect_luma) {
        const int cap = totals.masked == 0 ? 0 : static_cast<int>(totals.luma / totals.masked / 10);
        levels.y = std::min(levels.y, cap);
    }
}

}  // namespace analysis

// Noise level detection (analysis/noise): brightness, erosion, the 95 %
// rule, counting against thresholds and the whole detection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/noise/count.h"
#include "analysis/noise/levels.h"
#include "tests/support/frame.h"
#include "tests/support/isas.h"

using namespace analysis;

using Plane = std::vector<std::uint8_t>;

TEST(NoiseLevels, SquareRootOfEveryBrightness)
{
    // The truncated integer root of v / 3 (integer division first), for
    // every sum of squares a pixel can give.
    for (int v = 0; v <= kMaxBrightnessSum; ++v) {
        const int n = v / 3;
        const int r = brightness(v);
        ASSERT_LE(r * r, n) << v;
        ASSERT_GT((r + 1) * (r + 1), n) << v;
    }
}

TEST(NoiseLevels, ErosionOfRuns)
{
    struct Case {
        Plane in, out;
    };
    const Case cases[] = {
        {{0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        {{0, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        {{0, 1, 1, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0}},
        {{1, 1, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 1, 1}},
    };
    Plane scratch(detection_scratch_bytes(7));
    for (const auto& c : cases) {
        Plane m = c.in;
        erode_mask(m.data(), 7, 1, scratch.data());
        EXPECT_EQ(m, c.out);
        // The same run down a column.
        Plane col = c.in;
        erode_mask(col.data(), 1, 7, scratch.data());
        EXPECT_EQ(col, c.out);
    }
}

TEST(NoiseLevels, NinetyFivePercentRule)
{
    // 100 counted pairs: 90 differences of 0 and 10 of 3 give level 2.
    const int w = 102;
    Plane plane(static_cast<std::size_t>(w), 50);
    Plane mask(static_cast<std::size_t>(w), 0);
    for (int x = 2; x < w; ++x)
        mask[static_cast<std::size_t>(x - 1)] = 1;
    // Pairs (x-2, x) for x = 92 ... 101 differ by 3, the 90 others by 0.
    for (int x = 92; x < w; ++x)
        plane[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(50 + 3 * ((x - 90) / 2));
    int threes = 0;
    for (int x = 2; x < w; ++x)
        threes += std::abs(plane[static_cast<std::size_t>(x)] - plane[static_cast<std::size_t>(x - 2)]) == 3;
    ASSERT_EQ(threes, 10);
    Plane scratch(detection_scratch_bytes(w));
    EXPECT_EQ(plane_noise_level(plane.data(), mask.data(), w, 1, scratch.data()), 2);
    // No masked middle pixel: 0. First and last columns are never middles.
    Plane none(static_cast<std::size_t>(w), 0);
    none[0] = 1;
    none[static_cast<std::size_t>(w - 1)] = 1;
    EXPECT_EQ(plane_noise_level(plane.data(), none.data(), w, 1, scratch.data()), 0);
    // Large differences count like small ones: 8 pairs of 200 and 2 of 30.
    for (int x = 92; x < w; ++x)
        plane[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x % 4 < 2 ? 20 : 220);
    EXPECT_EQ(plane_noise_level(plane.data(), mask.data(), w, 1, scratch.data()), 199);
}

namespace {

PlaneLevels detect(const TestFrame& f, PlaneLevels levels = {-1, -1, -1}, LevelHints hints = {})
{
    Plane mask(static_cast<std::size_t>(f.img.size));
    Plane scratch(detection_scratch_bytes(f.img.width));
    detect_levels(levels, f.img, mask.data(), scratch.data(), hints);
    return levels;
}

// Guesses of the rules' answers from the frame before: none, at both ends,
// around small noise and brightness levels, and beyond every threshold.
const int kGuesses[] = {-1, 0, 1, 2, 3, 5, 9, 20, 60, 126, 127, 128, 200, 253, 254, 255, 1000};

}  // namespace

TEST(NoiseLevels, DetectionOnSimpleFrames)
{
    const PlaneLevels black = detect(TestFrame(16, 16, 0, 128, 128));
    EXPECT_EQ(black.y, 0);
    EXPECT_EQ(black.cb, 0);
    EXPECT_EQ(black.cr, 0);

    const PlaneLevels flat = detect(TestFrame(16, 16, 150, 90, 170));
    EXPECT_EQ(flat.y + flat.cb + flat.cr, 0);

    // Luma cap: flat areas of average 45 with differences of 20 give 4.
    TestFrame busy(40, 20, 45, 128, 128);
    for (int i = 0; i < busy.img.size; ++i)
        busy.img.y[i] = static_cast<std::uint8_t>((i / 2) % 2 == 0 ? 35 : 55);
    EXPECT_EQ(detect(busy).y, 4);

    // Given levels are kept.
    const PlaneLevels given = detect(busy, {5, -1, -1});
    EXPECT_EQ(given.y, 5);
}

namespace {

// The two level rules written out with a full histogram.
int histogram_rule(const std::array<std::int64_t, 256>& bins, std::int64_t budget, int last)
{
    std::int64_t t = budget - bins[0];
    for (int k = 1; k <= last; ++k) {
        t -= bins[static_cast<std::size_t>(k)];
        if (t <= 0)
            return k - 1;
    }
    return last;
}

}  // namespace

TEST(NoiseLevels, ThresholdsMatchTheHistogramRulesOnRandomFrames)
{
    // Spreads that put the answers in the first round of thresholds, in
    // later ones and at the far end; a frame larger than 255 blocks of 64.
    std::mt19937 rng(31);
    for (const int spread : {1, 4, 20, 60, 256}) {
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{3, 3}, {70, 9}, {203, 101}}) {
            TestFrame f(w, h, 0, 0, 0);
            const std::size_t n = static_cast<std::size_t>(w * h);
            for (std::uint8_t* plane : {f.img.y, f.img.cb, f.img.cr})
                for (std::size_t i = 0; i < n; ++i)
                    plane[i] = static_cast<std::uint8_t>(spread == 256 ? rng() % 256 : 128 + rng() % spread);
            const std::string where = std::to_string(spread) + " " + std::to_string(w) + "x" + std::to_string(h);

            Plane mask(n);
            const int threshold = mark_bright(f.img, mask.data());
            std::array<std::int64_t, 256> bins{};
            for (std::size_t i = 0; i < n; ++i) {
                const int r = 2 * f.img.cr[i] - 256;
                const int b = 2 * f.img.cb[i] - 256;
                const int y = f.img.y[i];
                bins[static_cast<std::size_t>(std::sqrt(static_cast<double>((y * y + r * r + b * b) / 3)))] += 1;
            }
            EXPECT_EQ(threshold, histogram_rule(bins, static_cast<std::int64_t>(n / 5), 127)) << where;

            for (auto& m : mask)
                m = rng() % 4 != 0;
            for (const std::uint8_t* plane : {f.img.y, f.img.cb}) {
                std::array<std::int64_t, 256> pair_bins{};
                std::int64_t pairs = 0;
                for (int y = 0; y < h; ++y) {
                    for (int x = 2; x < w; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y * w + x);
                        if (mask[i - 1] == 0)
                            continue;
                        pair_bins[static_cast<std::size_t>(std::abs(plane[i] - plane[i - 2]))] += 1;
                        ++pairs;
                    }
                }
                Plane scratch(detection_scratch_bytes(w));
                EXPECT_EQ(plane_noise_level(plane, mask.data(), w, h, scratch.data()),
                          pairs == 0 ? 0 : histogram_rule(pair_bins, pairs * 95 / 100, 255))
                    << where;
            }
        }
    }
    // The darkest fifth ending exactly at every brightness up to 130: 20 of
    // 100 pixels at brightness b (Cb = Cr = 128), the others at 200.
    const auto luma_of = [](int b) {
        int y = 0;
        while (static_cast<int>(std::sqrt(static_cast<double>(y * y / 3))) < b)
            ++y;
        return y;
    };
    for (int b = 0; b <= 130; ++b) {
        TestFrame f(10, 10, 255, 128, 128);
        for (std::size_t i = 0; i < 20; ++i)
            f.img.y[i] = static_cast<std::uint8_t>(luma_of(b));
        Plane mask(100);
        const int threshold = std::min(std::max(b, 1) - 1, 127);
        EXPECT_EQ(mark_bright(f.img, mask.data()), threshold) << b;
        // Counted first around the last frame's answer, wherever that was.
        for (const int guess : kGuesses) {
            int hint = guess;
            EXPECT_EQ(brightness_threshold(f.img, mask.data(), hint), threshold) << b << " guess " << guess;
            EXPECT_EQ(answer_from(hint), threshold) << b << " guess " << guess;
        }
    }
}

TEST(NoiseLevels, BrightnessOfEveryColour)
{
    // All 2^24 colours once, at every level this processor has.
    const std::size_t n = std::size_t{1} << 24;
    Plane y(n);
    Plane cb(n);
    Plane cr(n);
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = static_cast<std::uint8_t>(i);
        cb[i] = static_cast<std::uint8_t>(i >> 8);
        cr[i] = static_cast<std::uint8_t>(i >> 16);
    }
    testing_isas::for_each([&](cpu::Isa isa) {
        Plane out(n);
        brightness_of_pixels(y.data(), cb.data(), cr.data(), n, out.data());
        for (std::size_t i = 0; i < n; ++i) {
            const int red = 2 * cr[i] - 256;
            const int blue = 2 * cb[i] - 256;
            ASSERT_EQ(out[i], brightness(y[i] * y[i] + red * red + blue * blue)) << i << testing_isas::at(isa);
        }
    });
}

TEST(NoiseLevels, CountsAgainstThresholdsAtEveryIsa)
{
    // More blocks than the byte lanes hold, a partial block, and the
    // thresholds at both ends of the byte range.
    std::mt19937 rng(37);
    const std::size_t n = 300 * 64 + 17;
    Plane values(n);
    for (auto& v : values)
        v = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 256 : rng() % 20);
    const Thresholds thresholds = {0, 1, 2, 3, 5, 8, 13, 19, 20, 21, 100, 127, 128, 200, 254, 255};
    Counts expected{};
    for (const std::uint8_t v : values)
        for (std::size_t t = 0; t < thresholds.size(); ++t)
            expected[t] += v <= thresholds[t];
    testing_isas::for_each([&](cpu::Isa isa) {
        EXPECT_EQ(count_at_most(values.data(), n, thresholds), expected) << testing_isas::at(isa);
        // The same values handed over in pieces.
        AtMostCounter counter(thresholds);
        for (std::size_t first = 0; first < n; first += 1000)
            counter.add(values.data() + first, std::min<std::size_t>(1000, n - first));
        EXPECT_EQ(counter.counts(), expected) << testing_isas::at(isa);
    });
}

TEST(NoiseLevels, DetectionMatchesItsStepsOnRandomFrames)
{
    // detect_levels runs the steps in fewer sweeps; it must give what the
    // steps give one after the other: mask, erosion, each plane's rule and
    // the luma cap, for levels given and detected.
    std::mt19937 rng(41);
    const std::vector<PlaneLevels> requests = {{-1, -1, -1}, {5, -1, -1}, {-1, 2, 2}, {-1, 0, 0}};
    for (const int spread : {2, 9, 40, 256}) {
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{3, 3}, {67, 5}, {130, 41}}) {
            TestFrame f(w, h, 0, 0, 0);
            const std::size_t n = static_cast<std::size_t>(w * h);
            const int base = static_cast<int>(rng() % 200);
            for (std::uint8_t* plane : {f.img.y, f.img.cb, f.img.cr})
                for (std::size_t i = 0; i < n; ++i)
                    plane[i] = static_cast<std::uint8_t>(spread == 256 ? rng() % 256 : base + rng() % spread);
            Plane mask(n);
            Plane scratch(detection_scratch_bytes(w));
            mark_bright(f.img, mask.data());
            erode_mask(mask.data(), w, h, scratch.data());
            int masked = 0;
            long long luma = 0;
            for (std::size_t i = 0; i < n; ++i) {
                masked += mask[i];
                luma += mask[i] * f.img.y[i];
            }
            const int cap = masked == 0 ? 0 : static_cast<int>(luma / masked / 10);
            const auto level_of = [&, w = w, h = h](const std::uint8_t* plane) {
                return plane_noise_level(plane, mask.data(), w, h, scratch.data());
            };
            for (const PlaneLevels& request : requests) {
                const PlaneLevels expected = {request.y < 0 ? std::min(level_of(f.img.y), cap) : request.y,
                                              request.cb < 0 ? level_of(f.img.cb) : request.cb,
                                              request.cr < 0 ? level_of(f.img.cr) : request.cr};
                // Whatever the last frame's answers, only the speed differs.
                for (const int guess : kGuesses) {
                    const PlaneLevels got = detect(f, request, LevelHints{guess, {guess, guess, guess}});
                    const std::string where = std::to_string(spread) + " " + std::to_string(w) + "x" +
                                              std::to_string(h) + " guess " + std::to_string(guess);
                    EXPECT_EQ(got.y, expected.y) << where;
                    EXPECT_EQ(got.cb, expected.cb) << where;
                    EXPECT_EQ(got.cr, expected.cr) << where;
                }
            }
        }
    }
}

TEST(NoiseLevels, LumaCapOnRowsWiderThanThirtyTwoBitSums)
{
    // Rows of 9,000,000 bright pixels: their luma sum passes 2^31. Luma
    // steps of 20 every two columns give pair differences of 20 (level 19),
    // below the cap of 245 / 10.
    const int w = 9000000;
    TestFrame f(w, 3, 255, 128, 128);
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.img.pixels); ++i)
        f.img.y[i] = static_cast<std::uint8_t>(i % static_cast<std::size_t>(w) % 4 < 2 ? 255 : 235);
    const PlaneLevels levels = detect(f);
    EXPECT_EQ(levels.y, 19);
    EXPECT_EQ(levels.cb, 0);
    EXPECT_EQ(levels.cr, 0);
}

// The tuned automatic mode of dodavorad: the noise meter, the choice of
// levels and reach, and the mode run as a user runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/noise/estimate.h"
#include "analysis/noise/tuning.h"
#include "tests/support/run.h"

using namespace analysis;

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

// A picture of flat fills with dark outlines, or of fine texture (values
// that change by up to 24 from pixel to pixel, as much as noise would),
// moved `shift` pixels right.
enum class Scene { flat, texture };

std::vector<std::uint8_t> picture(Scene scene, int shift)
{
    std::vector<std::uint8_t> p(static_cast<std::size_t>(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int u = x - shift;
            int v = 0;
            if (scene == Scene::flat)
                v = (u % 160 == 0 || y % 120 == 0) ? 20 : (u < 160 ? 150 : 90);
            else
                v = 128 + static_cast<int>(((u * 7919 + y * 104729) ^ (u * y)) % 49) - 24;
            p[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(v);
        }
    return p;
}

// Gaussian noise of standard deviation sigma, rounded and clipped.
void add_noise(std::vector<std::uint8_t>& p, double sigma, std::mt19937& rng)
{
    std::normal_distribution<double> n(0.0, sigma);
    for (auto& v : p)
        v = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(v + n(rng))), 0, 255));
}

struct MeterRun {
    std::vector<std::uint8_t> block;
    NoiseMeter meter;
    MeterRun() : block(NoiseMeter::bytes(kW, kH)) { meter.lay_out(block.data(), kW, kH); }
};

// The luma measures of the last of `frames` frames of a scene, with new
// noise in every frame; chroma planes are flat grey.
PlaneNoise measure_scene(Scene scene, double sigma, bool moving, int frames = 3)
{
    MeterRun run;
    std::mt19937 rng(7);
    const std::vector<std::uint8_t> grey(static_cast<std::size_t>(kW * kH), 128);
    FrameNoise n{};
    for (int f = 0; f < frames; ++f) {
        std::vector<std::uint8_t> y = picture(scene, moving ? 3 * f : 0);
        add_noise(y, sigma, rng);
        n = run.meter.measure(y.data(), grey.data(), grey.data());
    }
    return n.y;
}

}  // namespace

TEST(NoiseMeter, TellsTheNoiseOfFlatAndTexturedPictures)
{
    // Texture as fine as noise is told apart by the frames before, so it
    // must stand still.
    struct Case {
        Scene scene;
        bool moving;
    };
    for (const Case c : {Case{Scene::flat, false}, Case{Scene::flat, true}, Case{Scene::texture, false}}) {
        for (const double sigma : {2.0, 4.0, 8.0}) {
            const PlaneNoise n = measure_scene(c.scene, sigma, c.moving);
            const double found = n.sigma / static_cast<double>(kSigmaUnit);
            EXPECT_NEAR(found, sigma, 0.15 * sigma) << static_cast<int>(c.scene) << " " << c.moving << " " << sigma;
            EXPECT_FALSE(n.grain);
        }
    }
}

TEST(NoiseMeter, CleanPicturesReadNoNoise)
{
    for (const Scene scene : {Scene::flat, Scene::texture}) {
        const PlaneNoise n = measure_scene(scene, 0.0, scene == Scene::flat);
        EXPECT_TRUE(n.measured);
        EXPECT_LT(n.sigma, kSigmaUnit / 4) << static_cast<int>(scene);
    }
}

TEST(NoiseMeter, FlatAndStillShares)
{
    const PlaneNoise flat_still = measure_scene(Scene::flat, 3.0, false);
    const PlaneNoise flat_moving = measure_scene(Scene::flat, 3.0, true);
    const PlaneNoise texture = measure_scene(Scene::texture, 3.0, false);
    EXPECT_GT(flat_still.flat, 850);
    EXPECT_GT(flat_still.still, 850);
    EXPECT_LT(flat_moving.still, flat_still.still - 50);
    EXPECT_LT(texture.flat, 300);
    EXPECT_GT(texture.still, 850);
}

TEST(NoiseMeter, FirstFrameAndNarrowPlanes)
{
    // The first frame has nothing to compare with: only its curvature counts.
    const PlaneNoise first = measure_scene(Scene::flat, 4.0, false, 1);
    EXPECT_EQ(first.still, 0);
    EXPECT_NEAR(first.sigma / static_cast<double>(kSigmaUnit), 4.0, 0.6);
    // Planes narrower than a tile are one tile wide; under three columns
    // there is nothing to measure.
    EXPECT_EQ(band_tiles(2), 0);
    EXPECT_EQ(band_tiles(3), 1);
    EXPECT_EQ(band_tiles(2 + 2 * kTileWidth - 1), 1);
    EXPECT_EQ(band_tiles(2 + 2 * kTileWidth), 2);
    EXPECT_FALSE(plane_noise(TileHistograms{}, PlaneKind::full).measured);
}

TEST(NoiseTuning, LevelsAndReachFitTheKindOfPicture)
{
    const auto settle = [](PlaneNoise y, int depth) {
        Tuner t;
        TunedSettings s{};
        for (int f = 0; f < 40; ++f) {
            FrameNoise n{y, y, y, f > 0};
            s = t.next(n, depth);
        }
        return s;
    };
    const int s4 = 4 * kSigmaUnit;
    // Flat and still: a level of about 4.3 sigma and the whole depth.
    const TunedSettings flat = settle({s4, 950, 950, true, false}, 3);
    EXPECT_EQ(flat.levels.y, 17);
    EXPECT_EQ(flat.reach, 3);
    EXPECT_EQ(settle({s4, 950, 950, true, false}, 1).reach, 1);
    // Texture, moving: about 3 sigma, no temporal stage.
    const TunedSettings texture = settle({s4, 300, 100, true, false}, 3);
    EXPECT_EQ(texture.levels.y, 12);
    EXPECT_EQ(texture.reach, 0);
    // Coarse grain: 2.8 sigma wherever it is.
    EXPECT_EQ(settle({s4, 950, 950, true, true}, 3).levels.y, 11);
    // Clean: left alone.
    const TunedSettings clean = settle({kSigmaUnit / 2, 1000, 1000, true, false}, 3);
    EXPECT_EQ(clean.levels.y, 0);
    EXPECT_EQ(clean.levels.cb, 0);
    EXPECT_EQ(clean.reach, 0);
}

TEST(NoiseTuning, ChangesGraduallyAfterASpike)
{
    Tuner t;
    const PlaneNoise calm{2 * kSigmaUnit, 950, 950, true, false};
    const PlaneNoise spike{12 * kSigmaUnit, 950, 950, true, false};
    int level = 0;
    for (int f = 0; f < 20; ++f)
        level = t.next({calm, calm, calm, f > 0}, 3).levels.y;
    const int after_spike = t.next({spike, spike, spike, true}, 3).levels.y;
    Tuner fresh;
    const int spike_level = fresh.next({spike, spike, spike, false}, 3).levels.y;
    // The noise moves a quarter of the way: the level less than half.
    EXPECT_GT(after_spike, level);
    EXPECT_LT(after_spike, (level + spike_level) / 2);
}

namespace {

std::string flat_clip(int frames, double sigma)
{
    std::mt19937 rng(3);
    std::string s;
    const std::vector<std::uint8_t> grey(static_cast<std::size_t>(kW * kH / 4), 128);
    for (int f = 0; f < frames; ++f) {
        std::vector<std::uint8_t> y = picture(Scene::flat, f);
        if (sigma > 0)
            add_noise(y, sigma, rng);
        s.append(y.begin(), y.end());
        s.append(grey.begin(), grey.end());
        s.append(grey.begin(), grey.end());
    }
    return s;
}

double psnr_luma(const std::string& a, const std::string& b, int frames)
{
    const std::size_t frame = kW * kH * 3 / 2;
    double se = 0;
    for (int f = 0; f < frames; ++f)
        for (std::size_t i = 0; i < kW * kH; ++i) {
            const double d = static_cast<unsigned char>(a[f * frame + i]) - static_cast<unsigned char>(b[f * frame + i]);
            se += d * d;
        }
    return 10 * std::log10(255.0 * 255.0 / (se / (static_cast<double>(frames) * kW * kH)));
}

RunResult tuned(const std::string& params, const std::string& input)
{
    return run_dulm({"-i", "420p:w=320,h=240,il=0", "-f", "dodavorad:tune" + params, "-o", "420p"}, input);
}

}  // namespace

TEST(NoiseTuning, CleanClipPassesUnchanged)
{
    const std::string clean = flat_clip(6, 0);
    const RunResult r = tuned(",depth=3", clean);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, run_dulm({"-i", "420p:w=320,h=240,il=0", "-o", "420p"}, clean).out);
}

TEST(NoiseTuning, BeatsTheDetectedLevelsOnANoisyFlatClip)
{
    const int frames = 8;
    const std::string clean = flat_clip(frames, 0);
    const std::string noisy = flat_clip(frames, 4.0);
    const RunResult t = tuned(",depth=3", noisy);
    const RunResult a = run_dulm({"-i", "420p:w=320,h=240,il=0", "-f", "dodavorad:depth=3", "-o", "420p"}, noisy);
    ASSERT_EQ(t.out.size(), noisy.size());
    EXPECT_GT(psnr_luma(t.out, clean, frames), psnr_luma(a.out, clean, frames) + 3);
}

TEST(NoiseTuning, GivenLevelsStayAndTheDebugLineTellsTheChoice)
{
    const RunResult r = tuned(",debug,level=5,depth=2", flat_clip(3, 4.0));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.substr(0, 24), "[dodavorad] tune: SIGMA=");
    EXPECT_NE(r.err.find("-> LUMA=5 BLUE="), std::string::npos);
    EXPECT_NE(r.err.find(" DEPTH=2\n"), std::string::npos);
    EXPECT_EQ(r.err.find("detect_levels"), std::string::npos);
}

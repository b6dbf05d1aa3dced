// The denoiser as a module: frame flow, demo, set-up errors, debug lines
// and what it does to a noisy cartoon frame.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/registry.h"
#include "image/image.h"
#include "modules/common.h"
#include "tests/support/frame.h"
#include "tests/support/run.h"
#include "tests/support/test_modules.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 32;
constexpr std::size_t kFrame = kW * kH * 3 / 2;

std::string noisy_frames(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s;
    for (int f = 0; f < n; ++f)
        for (std::size_t i = 0; i < kFrame; ++i)
            s.push_back(static_cast<char>(120 + static_cast<int>(rng() % 9)));
    return s;
}

RunResult denoise(const std::string& params, const std::string& input)
{
    return run_dulm({"-i", "420p:w=64,h=32,il=0", "-f", "dodavorad" + params, "-o", "420p"}, input);
}

}  // namespace

TEST(Dodavorad, FrameFlowKeepsEveryFrame)
{
    for (const char* depth : {":depth=0", ":depth=1", ":depth=2"}) {
        for (int n : {1, 2, 5}) {
            const RunResult r = denoise(depth, noisy_frames(n, 1));
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out.size(), static_cast<std::size_t>(n) * kFrame) << depth << " " << n;
        }
    }
    // depth 0 without spatial stage passes frames unchanged, also with demo.
    const std::string in = noisy_frames(3, 2);
    const std::string plain = run_dulm({"-i", "420p:w=64,h=32,il=0", "-o", "420p"}, in).out;
    EXPECT_TRUE(denoise(":depth=0,denoise=0", in).out == plain);
    EXPECT_TRUE(denoise(":depth=0,denoise=0,demo", in).out == plain);
    // One frame with depth 1 averages three copies of itself: only the
    // spatial stage changes it.
    const std::string one = noisy_frames(1, 3);
    EXPECT_TRUE(denoise(":depth=1", one).out == denoise(":depth=0", one).out);
}

TEST(Dodavorad, DepthTwoOnTwoFramesUsesOneRing)
{
    // Frame 1 from copies 1 1 1 2 2 and frame 2 from the same ring: with a
    // level admitting everything both come out as the same average.
    const std::string in = noisy_frames(2, 4);
    const RunResult r = denoise(":depth=2,denoise=0,level=255,level_c=255", in);
    ASSERT_EQ(r.out.size(), 2 * kFrame);
    EXPECT_EQ(r.out.substr(0, kW * kH), r.out.substr(kFrame, kW * kH));
}

TEST(Dodavorad, DemoKeepsTheLeftHalf)
{
    // The left w/2 columns stay as they came in; the right half is what plain
    // filtering gives (frames from the 420p import always have even widths).
    std::mt19937 rng(9);
    const int w = 66;
    const int h = 32;
    std::string in;
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < w * h * 3 / 2; ++i)
            in.push_back(static_cast<char>(120 + static_cast<int>(rng() % 9)));
    for (const char* mode : {"", ",depth_first", ",depth=0"}) {
        const auto run = [&](const std::string& extra) {
            return run_dulm({"-i", "420p:w=66,h=32,il=0", "-f", std::string("dodavorad") + ":level=6" + mode + extra,
                             "-o", "420p:il=0"},
                            in)
                .out;
        };
        const std::string demo = run(",demo");
        const std::string full = run("");
        ASSERT_EQ(demo.size(), in.size());
        for (int f = 0; f < 3; ++f) {
            for (int y = 0; y < h; ++y) {
                const std::size_t row = static_cast<std::size_t>(f * w * h * 3 / 2 + y * w);
                EXPECT_EQ(demo.substr(row, w / 2), in.substr(row, w / 2)) << mode << " f" << f << " y" << y;
                EXPECT_EQ(demo.substr(row + w / 2 + 1, w / 2 - 1), full.substr(row + w / 2 + 1, w / 2 - 1))
                    << mode;
            }
        }
    }
}

TEST(Dodavorad, SetUpErrorsInOrder)
{
    const std::string fail = "[dulm_init] Error: Init failed on 'dodavorad'!\n";
    struct Case {
        std::string spec;
        std::string err;
    };
    const Case cases[] = {
        {"dodavorad:denoise=33", "[dodavorad] Error: 'denoise=33' out of range (0 ... 32)!\n"},
        {"dodavorad:denoise=-1", "[dodavorad] Error: 'denoise=-1' out of range (0 ... 32)!\n"},
        {"dodavorad:depth=-1,denoise=-1", "[dodavorad] Error: 'depth' can't be negative (depth=-1)!\n"},
        {"dodavorad:depth=2147483647",
         "[dodavorad] Error: Depth too large: depth=2147483647 (a ring of 4294967295 frames of 64x32 can't be "
         "sized)!\n"},
        {"dodavorad:bogus", "[dodavorad] Error: Unknown parameter: 'bogus'\n"
                            "  The parameters are: denoise, level, level_c, depth, depth_first, demo, debug and tune.\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = run_dulm({"-t", "-i", "420p:w=64,h=32", "-f", c.spec, "-o", "null"});
        EXPECT_EQ(r.err, c.err + fail) << c.spec;
        EXPECT_EQ(r.status, 1);
    }
    // A ring that can be sized but that no machine's memory holds (2^31 - 1
    // slots of 64 x 32 pixels) is refused at set-up, also in test mode.
    const RunResult huge = run_dulm({"-t", "-i", "420p:w=64,h=32", "-f", "dodavorad:depth=1073741823", "-o", "null"});
    EXPECT_EQ(huge.err, "[dodavorad] Error: depth=1073741823 needs 12623872 MiB of memory, more than this machine has (" +
                            std::to_string(modules::physical_memory_bytes() >> 20) + " MiB)!\n" + fail);
    EXPECT_EQ(huge.status, 1);
}

TEST(Dodavorad, DebugLines)
{
    const RunResult r = denoise(":debug,level=5", noisy_frames(1, 6));
    // Only the chroma levels are detected; the luma level shows as given.
    EXPECT_EQ(r.err.substr(0, 39), "[dodavorad] detect_levels: LUMA=5 BLUE=");
    EXPECT_NE(r.err.find("\n[dodavorad] LUMA: filter_plane(denoise=0.30, level=5): sqd="), std::string::npos);
    EXPECT_NE(r.err.find("\n[dodavorad] RED: filter_plane(denoise=0.30, level="), std::string::npos);
}

namespace {

double psnr(const std::string& a, const std::string& b, std::size_t n)
{
    double se = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        se += d * d;
    }
    return 10 * std::log10(255.0 * 255.0 / (se / static_cast<double>(n)));
}

}  // namespace

TEST(Dodavorad, CleansFlatAreasAndKeepsOutlines)
{
    // A flat cartoon frame with a one-pixel dark outline, plus deterministic
    // noise of +-3 away from the outline.
    const int w = 96;
    const int h = 64;
    const std::size_t frame = static_cast<std::size_t>(w * h * 3 / 2);
    std::string clean(frame, char(128));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            clean[static_cast<std::size_t>(y * w + x)] = static_cast<char>(x == 40 ? 20 : (x < 40 ? 150 : 190));
    std::string input;
    std::mt19937 rng(11);
    for (int f = 0; f < 5; ++f) {
        std::string noisy = clean;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x != 40)
                    noisy[static_cast<std::size_t>(y * w + x)] =
                        static_cast<char>(static_cast<unsigned char>(clean[static_cast<std::size_t>(y * w + x)]) +
                                          static_cast<int>(rng() % 7) - 3);
        input += noisy;
    }
    const RunResult r = run_dulm({"-i", "420p:w=96,h=64,il=0", "-f", "dodavorad", "-o", "420p"}, input);
    ASSERT_EQ(r.out.size(), input.size());
    const std::size_t luma = static_cast<std::size_t>(w * h);
    for (int f = 0; f < 5; ++f) {
        const std::string in = input.substr(f * frame, luma);
        const std::string out = r.out.substr(f * frame, luma);
        EXPECT_GT(psnr(out, clean, luma), psnr(in, clean, luma) + 3) << f;
        for (int y = 1; y < h - 1; ++y)
            EXPECT_EQ(out[static_cast<std::size_t>(y * w + 40)], char(20)) << f << " " << y;
    }
}

namespace {

std::vector<std::uint8_t> captured;

int capture(Module*, Image444* image)
{
    captured.assign(image->y, image->y + image->total_size);
    return 1;
}

}  // namespace

TEST(Dodavorad, DemoWithOddWidth)
{
    // An odd width never comes from the 420p import; the module is driven
    // directly: the left (w-1)/2 columns stay, the right (w+1)/2 are filtered.
    register_test_modules();
    const int w = 67;
    const int h = 9;
    for (const char* spec : {"dodavorad:demo,depth=0,level=20,level_c=20", "dodavorad:level=20,level_c=20,depth=0"}) {
        Module* m = dulm_create_filter(spec);
        ASSERT_NE(m, nullptr);
        m->width = w;
        m->height = h;
        ASSERT_EQ(m->init(m), 1);
        m->out_image = capture;
        TestFrame f(w, h, 0, 0, 0);
        std::mt19937 rng(2);
        for (auto& v : f.bytes)
            v = static_cast<std::uint8_t>(100 + rng() % 15);
        const std::vector<std::uint8_t> original = f.bytes;
        ASSERT_EQ(m->process_image(m, &f.img), 1);
        const bool demo = std::string(spec).find("demo") != std::string::npos;
        int changed_left = 0;
        int changed_right = 0;
        for (int plane = 0; plane < 3; ++plane) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = static_cast<std::size_t>(plane * w * h + y * w + x);
                    (x < (w - 1) / 2 ? changed_left : changed_right) += captured[i] != original[i];
                }
            }
        }
        EXPECT_EQ(changed_left == 0, demo) << spec;
        EXPECT_GT(changed_right, 0) << spec;
        m->close(m);
        free_module(m);
    }
}

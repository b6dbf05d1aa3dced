#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "image/image.h"
#include "modules/common.h"
#include "modules/dodavorad/count.h"
#include "modules/dodavorad/dsp.h"
#include "modules/dodavorad/levels.h"
#include "modules/dodavorad/ring.h"
#include "modules/dodavorad/spatial.h"
#include "core/log.h"
#include "core/registry.h"
#include "tests/support/test_modules.h"
#include "tests/support/capture.h"
#include "tests/support/isas.h"
#include "tests/support/run.h"

using namespace dodavorad;

using Plane = std::vector<std::uint8_t>;

namespace {

struct Rows {
    std::vector<std::uint8_t> old;
    explicit Rows(int width) : old(row_buffer_bytes(width)) {}
    RowBuffers buffers() { return {old.data()}; }
};

std::int64_t pass(Plane& p, int w, int h, int level)
{
    Rows rows(w);
    return filter_pass(p.data(), w, h, rows.buffers(), level);
}

}  // namespace

TEST(DodavoradSpatial, CornerAndTopRowExamples)
{
    // Corner 104 with right 118, below 114, diagonal 115: nothing within 5.
    Plane corner = {104, 118, 0, 114, 115, 0, 0, 0, 0};
    pass(corner, 3, 3, 5);
    EXPECT_EQ(corner[0], 104);

    // Top-row 118 with left 104, right 102, below 114, 115, 112: 114 and 115 count.
    Plane top = {104, 118, 102, 114, 115, 112, 0, 0, 0};
    pass(top, 3, 3, 5);
    EXPECT_EQ(top[1], 116);
}

TEST(DodavoradSpatial, InteriorNeedsFiveSimilarNeighbours)
{
    // The one interior pixel of a 3x3 plane, with k of its neighbours close.
    for (int k = 0; k <= 8; ++k) {
        Plane p(9, 200);
        p[4] = 100;
        int placed = 0;
        for (int i = 0; i < 9 && placed < k; ++i) {
            if (i == 4)
                continue;
            p[static_cast<std::size_t>(i)] = 103;
            ++placed;
        }
        pass(p, 3, 3, 5);
        const int expected = k >= 5 ? (100 + 103 * k + (k + 1) / 2) / (k + 1) : 100;
        EXPECT_EQ(p[4], expected) << k;
    }
    // Level 255: every neighbour counts, the interior is always the mean of 9.
    Plane all = {0, 10, 20, 30, 40, 50, 60, 70, 255};
    pass(all, 3, 3, 255);
    EXPECT_EQ(all[4], (0 + 10 + 20 + 30 + 40 + 50 + 60 + 70 + 255 + 4) / 9);
}

TEST(DodavoradSpatial, ConstantPlaneStopsAfterTwoPasses)
{
    Plane p(64 * 16, 77);
    Rows rows(64);
    CapturedLog log;
    filter_plane(p.data(), 64, 16, 4, 38, rows.buffers(), log_message);
    EXPECT_EQ(log.text(), "filter_plane(denoise=0.30, level=4): sqd=0.0000, 0.0000\n");
    for (auto v : p)
        ASSERT_EQ(v, 77);
}

TEST(DodavoradSpatial, OnePixelLineSurvives)
{
    const int w = 40;
    const int h = 30;
    Plane p(static_cast<std::size_t>(w * h), 180);
    for (int y = 0; y < h; ++y)
        p[static_cast<std::size_t>(y * w + 20)] = 20;
    Plane before = p;
    pass(p, w, h, 8);
    for (int y = 1; y < h - 1; ++y)
        EXPECT_EQ(p[static_cast<std::size_t>(y * w + 20)], 20) << y;
    EXPECT_EQ(p, before);
}

TEST(DodavoradSpatial, InteriorKernelMatchesThePlainRule)
{
    // The vectorised row kernel against the rule written out per pixel, at
    // every instruction set this processor has.
    testing_isas::for_each([](cpu::Isa isa) {
    std::mt19937 rng(5);
    for (const int level : {1, 3, 9, 40, 254, 255, 1000}) {
        const int w = 301;
        std::vector<std::uint8_t> rows[3];
        for (auto& r : rows) {
            r.resize(w);
            for (auto& v : r)
                v = static_cast<std::uint8_t>(100 + static_cast<int>(rng() % 30) + (rng() % 17 == 0 ? 100 : 0));
        }
        std::vector<std::uint8_t> out(w, 0);
        const std::int64_t changes =
            denoise_dsp().filter_row(rows[0].data(), rows[1].data(), rows[2].data(), w, level, out.data());
        // The first and last pixels of the row follow the edge rule.
        std::int64_t expected_changes = 0;
        for (const int x : {0, w - 1}) {
            const int c = rows[1][static_cast<std::size_t>(x)];
            const int v = out[static_cast<std::size_t>(x)];
            expected_changes += (v - c) * (v - c);
        }
        for (int x = 1; x < w - 1; ++x) {
            const int c = rows[1][static_cast<std::size_t>(x)];
            int sum = c;
            int count = 1;
            for (int dy = 0; dy < 3; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dy == 1 && dx == 0)
                        continue;
                    const int n = rows[dy][static_cast<std::size_t>(x + dx)];
                    if (std::abs(n - c) <= level) {
                        sum += n;
                        ++count;
                    }
                }
            }
            const int v = count >= 6 ? (sum + count / 2) / count : c;
            ASSERT_EQ(out[static_cast<std::size_t>(x)], v) << "level " << level << " x " << x << testing_isas::at(isa);
            expected_changes += (v - c) * (v - c);
        }
        EXPECT_EQ(changes, expected_changes) << testing_isas::at(isa);
    }
    });
}

TEST(DodavoradLevels, SquareRootOfEveryBrightness)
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

TEST(DodavoradLevels, ErosionOfRuns)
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

TEST(DodavoradLevels, NinetyFivePercentRule)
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

struct Frame {
    std::vector<std::uint8_t> bytes;
    Image444 img{};
    Frame(int w, int h, int y, int cb, int cr)
    {
        image444_init(&img, w, h, nullptr);
        bytes.resize(static_cast<std::size_t>(img.total_size));
        image444_init(&img, w, h, bytes.data());
        std::fill(img.y, img.y + img.size, static_cast<std::uint8_t>(y));
        std::fill(img.cb, img.cb + img.size, static_cast<std::uint8_t>(cb));
        std::fill(img.cr, img.cr + img.size, static_cast<std::uint8_t>(cr));
    }
};

PlaneLevels detect(const Frame& f, PlaneLevels levels = {-1, -1, -1}, LevelHints hints = {})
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

TEST(DodavoradLevels, DetectionOnSimpleFrames)
{
    const PlaneLevels black = detect(Frame(16, 16, 0, 128, 128));
    EXPECT_EQ(black.y, 0);
    EXPECT_EQ(black.cb, 0);
    EXPECT_EQ(black.cr, 0);

    const PlaneLevels flat = detect(Frame(16, 16, 150, 90, 170));
    EXPECT_EQ(flat.y + flat.cb + flat.cr, 0);

    // Luma cap: flat areas of average 45 with differences of 20 give 4.
    Frame busy(40, 20, 45, 128, 128);
    for (int i = 0; i < busy.img.size; ++i)
        busy.img.y[i] = static_cast<std::uint8_t>((i / 2) % 2 == 0 ? 35 : 55);
    EXPECT_EQ(detect(busy).y, 4);

    // Given levels are kept.
    const PlaneLevels given = detect(busy, {5, -1, -1});
    EXPECT_EQ(given.y, 5);
}

TEST(DodavoradTemporal, AveragesSimilarSlotsOnly)
{
    std::vector<std::uint8_t> pixels(3 * 3, 0);
    PlaneLevels levels[3] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    int flags[3] = {1, 0, 1};
    int reach[3] = {1, 1, 1};
    FrameRing ring{1, 1, 3, pixels.data(), levels, flags, reach};
    const std::uint8_t values[3][3] = {{100, 50, 60}, {101, 50, 60}, {103, 51, 61}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            pixels[static_cast<std::size_t>(3 * k + c)] = values[k][c];
    Frame out(1, 1, 0, 0, 0);
    out.img.interlaced = 0;
    temporal_average(out.img, ring, 1);
    EXPECT_EQ(out.img.y[0], 101);  // (304 + 1) / 3
    EXPECT_EQ(out.img.cb[0], 50);
    EXPECT_EQ(out.img.interlaced, 0);

    // A level of 0 in one plane admits only equal values there.
    levels[0] = {5, 0, 5};
    temporal_average(out.img, ring, 0);
    EXPECT_EQ(out.img.y[0], 101);  // slots 0 and 1: (201 + 1) / 2
    EXPECT_EQ(out.img.cb[0], 50);
    EXPECT_EQ(out.img.interlaced, 1);

    // Nothing similar: the pixel keeps its value.
    levels[2] = {1, 0, 0};
    temporal_average(out.img, ring, 2);
    EXPECT_EQ(out.img.y[0], 103);
}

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
        Frame f(w, h, 0, 0, 0);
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

TEST(DodavoradTemporal, MatchesThePlainRuleOnRandomRings)
{
    // Every ring size the module has a fast path for, and one without.
    std::mt19937 rng(17);
    for (const int slots : {3, 5, 7, 9, 11}) {
        const int w = 37;
        const int h = 29;  // not a multiple of the block size
        const std::size_t pixels = static_cast<std::size_t>(w * h);
        std::vector<std::uint8_t> store(pixels * static_cast<std::size_t>(slots) * 3);
        for (auto& v : store)
            v = static_cast<std::uint8_t>(100 + rng() % 20 + (rng() % 9 == 0 ? 100 : 0));
        std::vector<PlaneLevels> levels(static_cast<std::size_t>(slots));
        std::vector<int> flags(static_cast<std::size_t>(slots), 1);
        for (auto& l : levels)
            l = {static_cast<int>(rng() % 12), static_cast<int>(rng() % 6), static_cast<int>(rng() % 6)};
        std::vector<int> reach(static_cast<std::size_t>(slots), (slots - 1) / 2);
        FrameRing ring{w, h, slots, store.data(), levels.data(), flags.data(), reach.data()};
        for (int k = 0; k < slots; ++k) {
            Frame out(w, h, 0, 0, 0);
            temporal_average(out.img, ring, k);
            const PlaneLevels& l = levels[static_cast<std::size_t>(k)];
            // Slot j's plane c holds pixel i at (3j + c) x pixels + i.
            const auto sample = [&](int j, int c, std::size_t i) {
                return static_cast<int>(store[static_cast<std::size_t>(3 * j + c) * pixels + i]);
            };
            for (std::size_t i = 0; i < pixels; ++i) {
                const int centre[3] = {sample(k, 0, i), sample(k, 1, i), sample(k, 2, i)};
                int sum[3] = {centre[0], centre[1], centre[2]};
                int n = 1;
                for (int j = 0; j < slots; ++j) {
                    const int t[3] = {sample(j, 0, i), sample(j, 1, i), sample(j, 2, i)};
                    if (j == k || std::abs(t[0] - centre[0]) > l.y || std::abs(t[1] - centre[1]) > l.cb ||
                        std::abs(t[2] - centre[2]) > l.cr)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += t[c];
                    ++n;
                }
                ASSERT_EQ(out.img.y[i], (sum[0] + n / 2) / n) << slots << " " << k << " " << i;
                ASSERT_EQ(out.img.cb[i], (sum[1] + n / 2) / n);
                ASSERT_EQ(out.img.cr[i], (sum[2] + n / 2) / n);
            }
        }
    }
}

namespace {

// One pass by the rule as written: every pixel from the old values.
std::int64_t plain_pass(const Plane& old, int w, int h, int level, Plane& out)
{
    std::int64_t changes = 0;
    out.resize(old.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int c = old[static_cast<std::size_t>(y * w + x)];
            int sum = c;
            int count = 1;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx;
                    const int yy = y + dy;
                    if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= w || yy >= h)
                        continue;
                    const int n = old[static_cast<std::size_t>(yy * w + xx)];
                    if (std::abs(n - c) <= level) {
                        sum += n;
                        ++count;
                    }
                }
            }
            const bool interior = x > 0 && y > 0 && x < w - 1 && y < h - 1;
            const int v = !interior || count >= 6 ? (sum + count / 2) / count : c;
            out[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(v);
            changes += (v - c) * (v - c);
        }
    }
    return changes;
}

}  // namespace

TEST(DodavoradSpatial, PassMatchesThePlainRuleOnRandomPlanes)
{
    // In place, every pixel is computed from the values the plane had
    // before the pass, edges and corners included; at every level this
    // processor has, on widths with and without a partial vector.
    std::mt19937 rng(23);
    const std::vector<std::pair<int, int>> sizes = {{41, 13}, {3, 3}, {64, 4}, {97, 5}};
    for (const int level : {0, 2, 7, 255, 300}) {
        for (const auto& [w, h] : sizes) {
            testing_isas::for_each([&, w = w, h = h](cpu::Isa isa) {
                Plane plane(static_cast<std::size_t>(w * h));
                for (auto& v : plane)
                    v = static_cast<std::uint8_t>(90 + rng() % 15 + (rng() % 11 == 0 ? 120 : 0));
                Plane expected;
                const std::int64_t expected_changes = plain_pass(plane, w, h, level, expected);
                const std::string where = "level " + std::to_string(level) + " " + std::to_string(w) + "x" +
                                          std::to_string(h) + testing_isas::at(isa);
                EXPECT_EQ(pass(plane, w, h, level), expected_changes) << where;
                EXPECT_EQ(plane, expected) << where;
            });
        }
    }
}

TEST(DodavoradTemporal, StoreAndAverageInOneSweepMatchesTheTwoSteps)
{
    // The one-sweep path (with the processor's fastest kernel where it has
    // one) against store_slot followed by temporal_average, for every pair
    // of stored and emitted slots and the ring sizes with and without a
    // kernel; sizes with and without a partial block, levels that admit
    // nothing, some values and everything.
    std::mt19937 rng(29);
    const std::vector<PlaneLevels> level_sets = {{0, 0, 0}, {9, 3, 3}, {4, 0, 7}, {255, 255, 255}, {300, 1, 1000}};
    for (const int slots : {3, 5, 7, 9}) {
        const auto slot_count = static_cast<std::size_t>(slots);
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{64, 3}, {37, 29}}) {
            const std::size_t pixels = static_cast<std::size_t>(w * h);
            for (const PlaneLevels& l : level_sets) {
                for (int store = 0; store < slots; ++store) {
                    for (int centre = 0; centre < slots; ++centre) {
                        std::vector<std::uint8_t> bytes(pixels * 3 * slot_count);
                        for (auto& v : bytes)
                            v = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 256 : 100 + rng() % 12);
                        Frame fresh(w, h, 0, 0, 0);
                        for (std::uint8_t* plane : {fresh.img.y, fresh.img.cb, fresh.img.cr})
                            for (std::size_t i = 0; i < pixels; ++i)
                                plane[i] = static_cast<std::uint8_t>(rng() % 2 == 0 ? rng() % 256 : 100 + rng() % 12);
                        fresh.img.interlaced = 1;
                        std::vector<PlaneLevels> levels(slot_count, PlaneLevels{1, 1, 1});
                        levels[static_cast<std::size_t>(centre)] = l;
                        std::vector<int> flags(slot_count, 0);

                        auto expected_bytes = bytes;
                        auto expected_flags = flags;
                        Frame expected = fresh;
                        image444_init(&expected.img, w, h, expected.bytes.data());
                        expected.img.interlaced = 1;
                        std::vector<int> reach(static_cast<std::size_t>(slots), (slots - 1) / 2);
                        FrameRing two_steps{w, h, slots, expected_bytes.data(), levels.data(), expected_flags.data(),
                                            reach.data()};
                        store_slot(two_steps, expected.img, store);
                        temporal_average(expected.img, two_steps, centre);

                        FrameRing one_sweep{w, h, slots, bytes.data(), levels.data(), flags.data(), reach.data()};
                        store_and_average(fresh.img, one_sweep, store, centre);
                        const std::string where = std::to_string(slots) + " slots " + std::to_string(w) + "x" +
                                                  std::to_string(h) + " store " + std::to_string(store) +
                                                  " centre " + std::to_string(centre) + " levels " +
                                                  std::to_string(l.y);
                        ASSERT_EQ(bytes, expected_bytes) << where;
                        ASSERT_EQ(fresh.bytes, expected.bytes) << where;
                        ASSERT_EQ(flags, expected_flags) << where;
                        ASSERT_EQ(fresh.img.interlaced, expected.img.interlaced) << where;
                    }
                }
            }
        }
    }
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

TEST(DodavoradLevels, ThresholdsMatchTheHistogramRulesOnRandomFrames)
{
    // Spreads that put the answers in the first round of thresholds, in
    // later ones and at the far end; a frame larger than 255 blocks of 64.
    std::mt19937 rng(31);
    for (const int spread : {1, 4, 20, 60, 256}) {
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{3, 3}, {70, 9}, {203, 101}}) {
            Frame f(w, h, 0, 0, 0);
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
        Frame f(10, 10, 255, 128, 128);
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

TEST(DodavoradLevels, BrightnessOfEveryColour)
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

TEST(DodavoradLevels, CountsAgainstThresholdsAtEveryLevel)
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

TEST(DodavoradLevels, DetectionMatchesItsStepsOnRandomFrames)
{
    // detect_levels runs the steps in fewer sweeps; it must give what the
    // steps give one after the other: mask, erosion, each plane's rule and
    // the luma cap, for levels given and detected.
    std::mt19937 rng(41);
    const std::vector<PlaneLevels> requests = {{-1, -1, -1}, {5, -1, -1}, {-1, 2, 2}, {-1, 0, 0}};
    for (const int spread : {2, 9, 40, 256}) {
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{3, 3}, {67, 5}, {130, 41}}) {
            Frame f(w, h, 0, 0, 0);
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

TEST(DodavoradLevels, LumaCapOnRowsWiderThanThirtyTwoBitSums)
{
    // Rows of 9,000,000 bright pixels: their luma sum passes 2^31. Luma
    // steps of 20 every two columns give pair differences of 20 (level 19),
    // below the cap of 245 / 10.
    const int w = 9000000;
    Frame f(w, 3, 255, 128, 128);
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.img.pixels); ++i)
        f.img.y[i] = static_cast<std::uint8_t>(i % static_cast<std::size_t>(w) % 4 < 2 ? 255 : 235);
    const PlaneLevels levels = detect(f);
    EXPECT_EQ(levels.y, 19);
    EXPECT_EQ(levels.cb, 0);
    EXPECT_EQ(levels.cr, 0);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analysis/areas/marks.h"
#include "analysis/interpolate.h"
#include "image/image.h"
#include "image/resample.h"
#include "modules/rodizirer/adaptive.h"
#include "modules/rodizirer/modes.h"
#include "core/registry.h"
#include "tests/support/capture.h"
#include "tests/support/frame.h"
#include "tests/support/run.h"
#include "tests/support/test_modules.h"
#include "tools/sample/cartoon.h"

using namespace rodizirer;
using analysis::between;
using analysis::smart_value;
using Plane = std::vector<std::uint8_t>;

TEST(RodizirerModes, SimpleBlendAndShow)
{
    // 1 column, 6 rows, every pixel marked.
    const Plane src = {10, 100, 40, 100, 20, 90};
    Plane dst(6, 255);
    deint_simple(dst.data(), src.data(), 1, 6);
    EXPECT_EQ(dst, (Plane{10, 25, 40, 30, 20, 20}));

    dst.assign(6, 255);
    deint_blend(dst.data(), src.data(), 1, 6);
    // Row 0: (10+100+1)>>1; rows 1..4: pixel half, neighbours a quarter.
    EXPECT_EQ(dst, (Plane{55, (100 + 26) / 2, (40 + 100 + 1) / 2, (100 + 31) / 2, (20 + 96 + 1) / 2, 55}));
    const Plane three = {100, 40, 100};
    Plane out3(3, 255);
    deint_blend(out3.data(), three.data(), 1, 3);
    EXPECT_EQ(out3[1], 70);

    // Unmarked pixels always take the source; show keeps the marks.
    Plane none(6, 0);
    deint_simple(none.data(), src.data(), 1, 6);
    EXPECT_EQ(none, src);
    Plane some = {0, 255, 0, 0, 0, 0};
    deint_show(some.data(), src.data(), 1, 6);
    EXPECT_EQ(some, (Plane{10, 255, 40, 100, 20, 90}));
}

TEST(RodizirerModes, SmartValue)
{
    EXPECT_TRUE(between(200, 200, 40));
    EXPECT_FALSE(between(40, 200, 40));
    EXPECT_FALSE(between(50, 50, 50));

    // Small vertical difference: the plain average.
    Plane above(20, 100);
    Plane below(20, 105);
    EXPECT_EQ(smart_value(above.data(), below.data(), 10), 103);

    // A diagonal edge: the value above is found again one step to the left
    // below (d2, d3 closer than straight down), so the diagonal pair wins.
    above = Plane(20, 200);
    below = Plane(20, 40);
    for (int x = 0; x < 20; ++x) {
        above[static_cast<std::size_t>(x)] = x < 11 ? 200 : 40;
        below[static_cast<std::size_t>(x)] = x < 9 ? 200 : 40;
    }
    // At x = 10: a = 200, b = 40; left search finds 200 at x-2, x-3 (j = 1);
    // the pair (A[11], B[9]) = (40, 40) differs by 0 but its mean 40 is not
    // between 200 and 40, so the left search falls back to the average.
    EXPECT_EQ(smart_value(above.data(), below.data(), 10), 120);
    // At x = 9: a = 200, b = 40; the pair (A[10], B[8]) = (200, 200) has
    // mean 200, which lies between: the edge-directed value is 200.
    EXPECT_EQ(smart_value(above.data(), below.data(), 9), 200);
}

TEST(RodizirerModes, SmartBordersUseTheAverage)
{
    const int w = 14;
    Plane src(static_cast<std::size_t>(w * 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < w; ++x)
            src[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(y % 2 == 0 ? (x % 2 ? 200 : 20) : 90);
    Plane dst(src.size(), 255);
    deint_smart(dst.data(), src.data(), w, 4);
    for (const int x : {0, 5, 8, 13})
        EXPECT_EQ(dst[static_cast<std::size_t>(w + x)], (src[static_cast<std::size_t>(x)] + src[static_cast<std::size_t>(2 * w + x)] + 1) >> 1)
            << x;
    // The last line doubles the one above it.
    for (int x = 0; x < w; ++x)
        EXPECT_EQ(dst[static_cast<std::size_t>(3 * w + x)], src[static_cast<std::size_t>(2 * w + x)]);
}

namespace {

std::string combed_frames(int n)
{
    // 64x16 frames whose even lines are 40 and odd lines 200, alternating
    // with their opposite so that they move.
    std::string s;
    for (int f = 0; f < n; ++f) {
        for (int y = 0; y < 16; ++y)
            s += std::string(64, static_cast<char>((y + f) % 2 == 0 ? 40 : 200));
        s += std::string(64 * 16 / 2, char(128));
    }
    return s;
}

}  // namespace

TEST(Rodizirer, FlowAndDebugLines)
{
    // One frame is its own previous and next frame: nothing moves, no marks
    // stay, and with min_ill 0 the frame is still rebuilt (from no marks).
    RunResult r = run_dulm({"-i", "420p:w=64,h=16", "-f", "rodizirer:debug", "-o", "null"}, combed_frames(1));
    EXPECT_EQ(r.err, "[rodizirer] 000000: ill=000 (deint_smart)\n");
    EXPECT_EQ(r.out.substr(r.out.size() - 9), "FRAMES=1\n");

    r = run_dulm({"-i", "420p:w=64,h=16", "-f", "rodizirer:debug,motion=0", "-o", "null"}, combed_frames(3));
    EXPECT_EQ(r.err,
              "[rodizirer] 000001: ill=1000 (deint_smart)\n"
              "[rodizirer] 000002: ill=1000 (deint_smart)\n"
              "[rodizirer] 000002: ill=1000 (deint_smart)\n");

    // min_ill 1000 rebuilds only frames marked everywhere; mode 0 ignores it.
    r = run_dulm({"-i", "420p:w=64,h=16", "-f", "rodizirer:debug,motion=0,min_ill=1000,mode=3", "-o", "null"},
                 combed_frames(2));
    EXPECT_EQ(r.err, "[rodizirer] 000001: ill=1000 (deint_blend)\n[rodizirer] 000001: ill=1000 (deint_blend)\n");
    r = run_dulm({"-i", "420p:w=64,h=16", "-f", "rodizirer:debug,min_ill=1,mode=2", "-o", "null"}, combed_frames(1));
    EXPECT_EQ(r.err, "[rodizirer] 000000: ill=000\n");
    r = run_dulm({"-i", "420p:w=64,h=16", "-f", "rodizirer:debug,min_ill=1,mode=0", "-o", "null"}, combed_frames(1));
    EXPECT_EQ(r.err, "[rodizirer] 000000: ill=000 (deint_show)\n");

    // A still frame passes bit for bit.
    const std::string still = combed_frames(1) + combed_frames(1);
    const std::string plain = run_dulm({"-i", "420p:w=64,h=16", "-o", "420p"}, still).out;
    EXPECT_TRUE(run_dulm({"-i", "420p:w=64,h=16", "-f", "rodizirer", "-o", "420p"}, still).out == plain);
}

TEST(Rodizirer, SetUp)
{
    const std::string fail = "[dulm_init] Error: Init failed on 'rodizirer'!\n";
    const std::string warning =
        "[rodizirer] Warning: Input frame marked as progressive, processing may be inaccurate!\n";
    struct Case {
        int w, h;
        std::string input;
        std::string filter;
        std::string err;
        int status;
    };
    const Case cases[] = {
        {10, 8, "420p:w=10,h=8", "rodizirer", "[rodizirer] Error: Frame width too small: w=10 < 12 !\n" + fail, 1},
        {10, 8, "420p:w=10,h=8", "rodizirer:mode=2", "", 0},
        {64, 4, "420p:w=64,h=4,il=0", "rodizirer", warning, 0},
        {64, 6, "420p:w=64,h=6,il=0", "rodizirer:mode=3", warning, 0},
        {64, 8, "420p:w=64,h=8", "rodizirer:mode=5", "[rodizirer] Error: Unknown mode: mode=5 (allowed: 0, 1, 2, 3, 4)!\n" + fail, 1},
        {64, 8, "420p:w=64,h=8", "rodizirer:mode=-1", "[rodizirer] Error: Unknown mode: mode=-1 (allowed: 0, 1, 2, 3, 4)!\n" + fail, 1},
        {64, 8, "420p:w=64,h=8", "rodizirer:mode=4,field_order=2",
         "[rodizirer] Error: Unknown field order: field_order=2 (allowed: -1, 0, 1)!\n" + fail, 1},
        {6, 4, "420p:w=6,h=4,il=0", "rodizirer:mode=4,field_order=1", warning, 0},
        {64, 8, "420p:w=64,h=8", "rodizirer:grow_mask=2147483647,noise=2147483647,motion=2147483647,force", "", 0},
        {64, 8, "420p:w=64,h=8", "rodizirer:min_ill=2147483647", "", 0},
    };
    for (const auto& c : cases) {
        const std::string input(static_cast<std::size_t>(c.w * c.h * 3 / 2 * 3), char(100));
        const RunResult r = run_dulm({"-i", c.input, "-f", c.filter, "-o", "null"}, input);
        EXPECT_EQ(r.err, c.err) << c.filter;
        EXPECT_EQ(r.status, c.status) << c.filter;
    }
}

namespace {

constexpr int kCW = 128;
constexpr int kCH = 96;
constexpr std::size_t kClipFrame = kCW * kCH * 3 / 2;

// Luma of the picture at field time t: a flat background, a static block of
// one-line stripes (which looks combed but never moves) and one bright
// rectangle moving right by 3 pixels per field.
int picture(int t, int x, int y)
{
    if (y >= 70 && y < 90 && x >= 10 && x < 40)
        return y % 2 == 0 ? 20 : 230;
    const int left = 50 + 3 * t;
    if (y >= 30 && y < 60 && x >= left && x < left + 24)
        return 200;
    return 60;
}

// Frame n weaves the top field of time 2n with the bottom field of 2n+1.
std::string interlaced_clip(int frames)
{
    std::string s;
    for (int n = 0; n < frames; ++n) {
        for (int y = 0; y < kCH; ++y)
            for (int x = 0; x < kCW; ++x)
                s.push_back(static_cast<char>(picture(2 * n + y % 2, x, y)));
        s += std::string(kCW * kCH / 2, char(128));
    }
    return s;
}

struct Decoded {
    std::vector<std::uint8_t> bytes;
    Image444 img{};
    explicit Decoded(const std::string& frame)
    {
        std::vector<std::uint8_t> raw(frame.begin(), frame.end());
        Image420 in{};
        image420_init(&in, kCW, kCH, raw.data());
        in.interlaced = 1;
        bytes.resize(3 * kCW * kCH);
        image444_init(&img, kCW, kCH, bytes.data());
        upsample_mpeg2(&img, &in);
    }
};

// Marked pixels of frame f, with its neighbours as the motion ring.
int remaining_marks(const std::string& stream, int f, int frames)
{
    const auto frame = [&](int i) {
        return stream.substr(static_cast<std::size_t>(std::clamp(i, 0, frames - 1)) * kClipFrame, kClipFrame);
    };
    Decoded prev(frame(f - 1));
    Decoded cur(frame(f));
    Decoded next(frame(f + 1));
    std::vector<std::uint8_t> bytes(3 * kCW * kCH);
    Image444 marks{};
    image444_init(&marks, kCW, kCH, bytes.data());
    const int count = analysis::mark_interlaced(marks, cur.img, 8);
    return analysis::test_motion(marks, {&prev.img, &cur.img, &next.img}, 64, count);
}

}  // namespace

TEST(Rodizirer, RepairsOnlyTheMovingArea)
{
    const int frames = 6;
    const std::string input = interlaced_clip(frames);
    for (const char* filter : {"rodizirer", "rodizirer:mode=4"}) {
        const RunResult r = run_dulm({"-i", "420p:w=128,h=96", "-f", filter, "-o", "420p"}, input);
        ASSERT_EQ(r.out.size(), input.size()) << filter;
        for (int f = 0; f < frames; ++f) {
            EXPECT_GT(remaining_marks(input, f, frames), 100) << "the input is combed, frame " << f;
            EXPECT_EQ(remaining_marks(r.out, f, frames), 0) << filter << " frame " << f;
            // Everything away from the moving rectangle is bit for bit the
            // input: the stripes, the background, and the chroma.
            long error = 0;
            long woven_error = 0;
            for (int y = 0; y < kCH; ++y) {
                for (int x = 0; x < kCW; ++x) {
                    const std::size_t i =
                        static_cast<std::size_t>(f) * kClipFrame + static_cast<std::size_t>(y * kCW + x);
                    const int truth = picture(2 * f, x, y);
                    error += std::abs(static_cast<std::uint8_t>(r.out[i]) - truth);
                    woven_error += std::abs(static_cast<std::uint8_t>(input[i]) - truth);
                    if (y >= 28 && y < 62 && x >= 40)
                        continue;
                    ASSERT_EQ(r.out[i], input[i]) << filter << " " << f << " " << x << "," << y;
                }
            }
            // The moving rectangle comes out close to the picture of the
            // kept field.
            EXPECT_LT(4 * error, woven_error) << filter << " frame " << f;
            const std::size_t chroma = static_cast<std::size_t>(f) * kClipFrame + kCW * kCH;
            EXPECT_EQ(r.out.substr(chroma, kCW * kCH / 2), input.substr(chroma, kCW * kCH / 2)) << filter;
        }
    }
}

TEST(RodizirerAdaptive, KeptFieldAndHeldPictures)
{
    // Frames of noise that change everywhere: the kept field passes as it
    // is, top or bottom; the other is rebuilt, and differs from the input.
    std::mt19937 rng(7);
    const auto noisy = [&] {
        TestFrame f(24, 8);
        for (int i = 0; i < f.img.total_size; ++i)
            f.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rng());
        return f;
    };
    TestFrame prev = noisy();
    TestFrame cur = noisy();
    TestFrame next = noisy();
    TestFrame out(24, 8);
    for (const int parity : {0, 1}) {
        deint_adaptive(out.img, prev.img, cur.img, next.img, {parity, true}, {true, true});
        int rebuilt_differs = 0;
        for (int y = 0; y < 8; ++y) {
            const Plane got(out.img.y + y * 24, out.img.y + (y + 1) * 24);
            const Plane own(cur.img.y + y * 24, cur.img.y + (y + 1) * 24);
            if (y % 2 == parity)
                EXPECT_EQ(got, own) << "kept row " << y;
            else
                rebuilt_differs += got != own ? 1 : 0;
        }
        EXPECT_EQ(rebuilt_differs, 4) << parity;
    }

    // The next frame's kept (top) field equal to this one's: the drawing
    // is held, and the field in between (this frame's bottom field, for a
    // top field kept first) is taken whole, in every plane.
    for (int y = 0; y < 8; y += 2) {
        std::copy_n(cur.img.y + y * 24, 24, next.img.y + y * 24);
        std::copy_n(cur.img.cb + y * 24, 24, next.img.cb + y * 24);
        std::copy_n(cur.img.cr + y * 24, 24, next.img.cr + y * 24);
    }
    deint_adaptive(out.img, prev.img, cur.img, next.img, {0, true}, {true, true});
    EXPECT_EQ(out.bytes, cur.bytes);
    // Unless the next frame is only this one standing in at the end.
    deint_adaptive(out.img, prev.img, cur.img, next.img, {0, true}, {true, false});
    EXPECT_NE(out.bytes, cur.bytes);
}

TEST(Rodizirer, HeightsTheImportCannotMake)
{
    register_test_modules();
    for (const auto& [height, message] : {std::pair{2, "[rodizirer] Error: Frame height too small: h=2 < 4 !\n"},
                                          std::pair{5, "[rodizirer] Error: Uneven frame height: h=5 !\n"}}) {
        CapturedLog log;
        Module* m = dulm_create_filter("rodizirer");
        ASSERT_NE(m, nullptr);
        m->width = 64;
        m->height = height;
        EXPECT_EQ(m->init(m), 0);
        EXPECT_EQ(log.text(), message);
        free_module(m);
    }
}

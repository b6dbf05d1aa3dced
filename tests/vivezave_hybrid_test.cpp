// vivezave on material that is not clean telecine: 60i titles over the film
// (post=1) and progressive pictures with shifted fields (decimate=0), run as
// a user would and judged against the pictures the clips were made from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/repair/repair.h"
#include "image/image.h"
#include "tests/support/run.h"
#include "tools/judge/judge.h"
#include "tools/sample/cartoon.h"

namespace {

constexpr int kW = 160;
constexpr int kH = 96;
const std::string kInput = "420p:w=160,h=96";

std::string frame_bytes(const cartoon::Frame& f)
{
    return {f.bytes.begin(), f.bytes.end()};
}

std::string clip_bytes(const cartoon::ClipOptions& o)
{
    std::string bytes;
    for (int i = 0; i < o.frames; ++i)
        bytes += frame_bytes(cartoon::clip_frame(o, i));
    return bytes;
}

judge::Clip as_clip(const std::string& bytes)
{
    judge::Clip c;
    c.width = kW;
    c.height = kH;
    c.bytes.assign(bytes.begin(), bytes.end());
    return c;
}

// Telecine of the drawn cartoon with a 60i title band: in rows 56 ... 79
// every field shows a box at its own time, 5 pixels further each field.
constexpr judge::Band kBand{56, 79};

std::string telecine_with_band(const cartoon::ClipOptions& o)
{
    std::string bytes;
    for (int i = 0; i < o.frames; ++i) {
        cartoon::Frame f = cartoon::clip_frame(o, i);
        for (int y = kBand.first; y <= kBand.last; ++y) {
            const int field_time = 2 * i + ((y % 2 == 1) != o.bottom_first ? 1 : 0);
            const int box = (5 * field_time) % (kW - 24);
            for (int x = 0; x < kW; ++x) {
                const bool inside = y >= kBand.first + 4 && y <= kBand.last - 4 && x >= box && x < box + 24;
                f.y()[y * kW + x] = static_cast<std::uint8_t>(inside ? 220 : 40);
            }
        }
        bytes += frame_bytes(f);
    }
    return bytes;
}

std::string film_pictures(const cartoon::ClipOptions& o, int count)
{
    std::string bytes;
    for (int p = 0; p < count; ++p)
        bytes += frame_bytes(cartoon::film_frame(o, p));
    return bytes;
}

TEST(VivezaveHybrid, PostLeavesCleanTelecineAsItWas)
{
    for (const bool bottom : {false, true}) {
        for (const int phase : {0, 3}) {
            cartoon::ClipOptions o;
            o.width = kW;
            o.height = kH;
            // Whole patterns only: a clip that ends on a combed frame
            // without its partner gets that frame repaired.
            o.frames = phase == 0 ? 60 : 62;
            o.mode = cartoon::Mode::telecine;
            o.phase = phase;
            o.bottom_first = bottom;
            const std::string clip = clip_bytes(o);
            const std::string order = bottom ? "field_order=1" : "field_order=0";
            const RunResult plain = run_dulm({"-i", kInput, "-f", "vivezave:" + order, "-o", "420p"}, clip);
            const RunResult post = run_dulm({"-i", kInput, "-f", "vivezave:post," + order, "-o", "420p"}, clip);
            ASSERT_EQ(plain.status, 0) << plain.err;
            ASSERT_EQ(post.status, 0) << post.err;
            EXPECT_TRUE(post.out == plain.out) << "bottom " << bottom << " phase " << phase;
            EXPECT_EQ(post.err, plain.err);
        }
    }
}

TEST(VivezaveHybrid, PostRepairsTheTitleBandAndKeepsTheFilm)
{
    cartoon::ClipOptions o;
    o.width = kW;
    o.height = kH;
    o.frames = 60;
    o.mode = cartoon::Mode::telecine;
    const std::string clip = telecine_with_band(o);
    const judge::Clip truth = as_clip(film_pictures(o, 48));

    const RunResult plain = run_dulm({"-i", kInput, "-f", "vivezave", "-o", "420p"}, clip);
    const RunResult post = run_dulm({"-i", kInput, "-f", "vivezave:post", "-o", "420p"}, clip);
    ASSERT_EQ(post.status, 0) << post.err;
    const judge::Report before = judge::judge(truth, as_clip(plain.out), kBand, 1.0);
    const judge::Report after = judge::judge(truth, as_clip(post.out), kBand, 1.0);
    // Without the repair the band stays combed; with it the film rows are
    // every picture once, byte for byte, and the band is clean.
    EXPECT_GT(before.band_comb, 20.0);
    EXPECT_EQ(after.frames, 48);
    EXPECT_EQ(after.matched_frames, 48);
    EXPECT_EQ(after.exact, 48);
    EXPECT_EQ(after.repeated, 0);
    EXPECT_LE(after.band_comb, 1.0);
}

TEST(VivezaveHybrid, PostOnAnEditedStreamKeepsEveryExactPictureAndCombsLess)
{
    // Two scenes telecined once, frames cut out at four places, then a
    // crossfade made on the video over the last ten frames.
    cartoon::ClipOptions o;
    o.width = kW;
    o.height = kH;
    o.frames = 80;
    o.mode = cartoon::Mode::telecine;
    o.cut = 37;
    std::vector<cartoon::Frame> frames;
    for (int i = 0; i < o.frames; ++i) {
        if (i == 12 || i == 23 || i == 24 || i == 51 || (i >= 60 && i < 63))
            continue;
        frames.push_back(cartoon::clip_frame(o, i));
    }
    cartoon::ClipOptions faded = o;
    faded.phase = 2;
    faded.cut = 0;
    const std::size_t fade_start = frames.size() - 10;
    for (std::size_t k = fade_start; k < frames.size(); ++k) {
        const cartoon::Frame other = cartoon::clip_frame(faded, static_cast<int>(k));
        const int weight = static_cast<int>(k - fade_start + 1);
        for (std::size_t b = 0; b < frames[k].bytes.size(); ++b)
            frames[k].bytes[b] =
                static_cast<std::uint8_t>((frames[k].bytes[b] * (11 - weight) + other.bytes[b] * weight + 5) / 11);
    }
    std::string clip;
    for (const cartoon::Frame& f : frames)
        clip += frame_bytes(f);
    const judge::Clip truth = as_clip(film_pictures(o, 64));

    const RunResult plain = run_dulm({"-i", kInput, "-f", "vivezave", "-o", "420p"}, clip);
    const RunResult post = run_dulm({"-i", kInput, "-f", "vivezave:post", "-o", "420p"}, clip);
    ASSERT_EQ(post.status, 0) << post.err;
    const judge::Report before = judge::judge(truth, as_clip(plain.out), {}, 1.0);
    const judge::Report after = judge::judge(truth, as_clip(post.out), {}, 1.0);
    // Every picture vivezave gets back stays exact, and fewer frames are
    // left combed (12 of 55 to 11 here): in this small, fast clip the
    // fade's fields differ by less than the repair looks for, and frames
    // with one field of another picture keep combing at drawn outlines.
    EXPECT_GE(after.exact, before.exact);
    EXPECT_LT(after.combed_frames, before.combed_frames);
    EXPECT_LT(after.worst_excess, before.worst_excess);
}

TEST(VivezaveHybrid, ShiftedFieldsMatchedWithoutDroppingFrames)
{
    struct Case {
        bool bottom;
        int fps;
        int fps_div;
    };
    for (const Case c : {Case{false, 25, 1}, Case{true, 25, 1}, Case{false, 30000, 1001}, Case{true, 30000, 1001}}) {
        cartoon::ClipOptions o;
        o.width = kW;
        o.height = kH;
        o.frames = 30;
        o.fps = c.fps;
        o.fps_div = c.fps_div;
        o.mode = cartoon::Mode::shifted;
        o.bottom_first = c.bottom;
        const std::string clip = clip_bytes(o);
        const std::string input = kInput + ",fps=" + std::to_string(c.fps) + ",fps_div=" + std::to_string(c.fps_div);
        // The last picture's first field never comes: 29 whole pictures.
        std::string pictures;
        for (int p = 0; p < o.frames - 1; ++p)
            pictures += frame_bytes(cartoon::shifted_picture(o, p));
        for (const std::string filter : {"vivezave:decimate=0", "vivezave:decimate=0,post"}) {
            const RunResult r = run_dulm({"-i", input, "-f", filter, "-o", "420p"}, clip);
            ASSERT_EQ(r.status, 0) << r.err;
            const judge::Report got = judge::judge(as_clip(pictures), as_clip(r.out), {}, 1.0);
            EXPECT_EQ(got.frames, o.frames) << filter;
            EXPECT_EQ(got.exact, o.frames - 1) << filter << " bottom " << c.bottom;
            EXPECT_EQ(got.repeated, 0) << filter;
        }
        const RunResult rate = run_dulm({"-i", input, "-f", "vivezave:decimate=0", "-o", "null"}, clip);
        EXPECT_EQ(rate.out, "WIDTH=160\nHEIGHT=96\nFPS=" + std::to_string(c.fps) + "\nFPS_DIV=" +
                                std::to_string(c.fps_div) + "\nFRAMES=30\n");
    }
}

TEST(VivezaveHybrid, DecimateZeroTraceNamesEachMatch)
{
    cartoon::ClipOptions o;
    o.width = kW;
    o.height = kH;
    o.frames = 3;
    o.mode = cartoon::Mode::shifted;
    const RunResult r = run_dulm({"-i", kInput, "-f", "vivezave:decimate=0,post,debug", "-o", "null"}, clip_bytes(o));
    ASSERT_EQ(r.status, 0) << r.err;
    // Top field first, each picture one field late: the bottom field goes
    // with the next frame's top; the last frame has no next and is repaired.
    const auto line_end = [&](std::size_t line) {
        std::size_t start = 0;
        for (std::size_t k = 0; k < line; ++k)
            start = r.err.find('\n', start) + 1;
        const std::size_t end = r.err.find('\n', start);
        return r.err.substr(start, end - start);
    };
    EXPECT_EQ(line_end(0).substr(0, 19), "[vivezave] 000000: ");
    EXPECT_EQ(line_end(0).substr(line_end(0).size() - 15), " -> bottom+next");
    EXPECT_EQ(line_end(1).substr(line_end(1).size() - 15), " -> bottom+next");
    EXPECT_EQ(line_end(2), "[vivezave] 000002: last frame -> own, repaired");
}

TEST(VivezaveHybrid, DecimateZeroTakesFrameRanges)
{
    const RunResult r = run_dulm({"-t", "-i", kInput, "-f", "vivezave@5-9:decimate=0", "-o", "null"});
    EXPECT_EQ(r.status, 0) << r.err;
    const RunResult refused = run_dulm({"-t", "-i", kInput, "-f", "vivezave@5-9", "-o", "null"});
    EXPECT_EQ(refused.status, 1);
}

// A frame with a box drawn at one place in the top field and 6 pixels on in
// the bottom field, over a flat background with a thin line of its own.
struct RepairFrame {
    std::vector<std::uint8_t> bytes;
    Image444 img{};
    RepairFrame(int shift)
    {
        constexpr int w = 96;
        constexpr int h = 64;
        image444_init(&img, w, h, nullptr);
        bytes.assign(static_cast<std::size_t>(img.total_size), 128);
        image444_init(&img, w, h, bytes.data());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int left = 30 + (y % 2 == 1 ? shift : 0);
                const bool box = y >= 16 && y < 40 && x >= left && x < left + 20;
                img.y[y * w + x] = static_cast<std::uint8_t>(box ? 200 : (y == 52 ? 90 : 50));
            }
        }
        img.interlaced = 1;
    }
};

TEST(RepairCombedAreas, RebuildsOnlyTheCombedBox)
{
    const analysis::RepairLimits limits{12, 8, 11, 2};
    RepairFrame still(0);
    RepairFrame out(0);
    std::vector<std::uint8_t> scratch(analysis::repair_scratch_bytes(96, 64));
    EXPECT_FALSE(analysis::repair_combed_areas(still.img, out.img, limits, scratch.data()));

    RepairFrame moving(6);
    ASSERT_TRUE(analysis::repair_combed_areas(moving.img, out.img, limits, scratch.data()));
    EXPECT_EQ(judge::combed_pixels(out.img.y, 96, 64, 10, 45), 0);
    // Every row of the top field, and every row away from the box, as it was.
    for (int y = 0; y < 64; ++y) {
        const bool kept = y % 2 == 0 || y < 14 || y > 41;
        if (kept) {
            EXPECT_EQ(0, std::memcmp(out.img.y + y * 96, moving.img.y + y * 96, 96)) << "row " << y;
        }
    }
    EXPECT_EQ(0, std::memcmp(out.img.cb, moving.img.cb, 96 * 64));
}

}  // namespace

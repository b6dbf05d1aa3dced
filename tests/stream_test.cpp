// Raw 4:2:0 import and export and the null export, run as a user would.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

// Fills count frames of width*height*3/2 bytes each, a full luma plane plus two quarter-size
// chroma planes, from a Mersenne Twister seeded with seed, so the same arguments always give the
// same bytes.
std::string frames(int width, int height, int count, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::string bytes(static_cast<std::size_t>(width * height * 3 / 2 * count), '\0');
    for (auto& b : bytes)
        b = static_cast<char>(rng());
    return bytes;
}

// Cartoon-like 4:2:0 frames: flat areas with small wobble, hard-edged
// blocks, and chroma kept away from the ends so no pair clips.
std::string smooth_frames(int width, int height, int count, bool hard_edges, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> wobble(-3, 3);
    std::string bytes;
    for (int f = 0; f < count; ++f) {
        for (int plane = 0; plane < 3; ++plane) {
            // Planes are written Y, Cb, Cr per frame, with chroma at half width and half height,
            // matching the planar 4:2:0 layout the importer reads.
            const int w = plane == 0 ? width : width / 2;
            const int h = plane == 0 ? height : height / 2;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Chroma stays in 100 + 0..39 + wobble, that is 97..142; even with the
                    // hard-edge step of 90 it reaches at most 232, below 255.
                    int v = plane == 0 ? (x * 3 + y * 5 + f * 7) % 256 : 100 + (x + y + f) % 40 + wobble(rng);
                    if (hard_edges && plane != 0 && ((x / 5 + y / 3) % 2) == 0)
                        v += 90;
                    bytes.push_back(static_cast<char>(v));
                }
            }
        }
    }
    return bytes;
}

// Builds the exact text the null export prints: five KEY=value lines, each ending in a newline.
std::string null_lines(int w, int h, int fps, int fps_div, int frames)
{
    return "WIDTH=" + std::to_string(w) + "\nHEIGHT=" + std::to_string(h) + "\nFPS=" + std::to_string(fps) +
           "\nFPS_DIV=" + std::to_string(fps_div) + "\nFRAMES=" + std::to_string(frames) + "\n";
}

}  // namespace

TEST(NullExport, CountsFramesAndReportsTheFormat)
{
    // Without fps or fps_div in the import spec, the null export reports 25/1.
    RunResult r = run_dulm({"-i", "420p:w=640,h=480", "-o", "null"}, frames(640, 480, 100));
    EXPECT_EQ(r.out, null_lines(640, 480, 25, 1, 100));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    r = run_dulm({"-i", "420p:w=64,h=48,fps=30000,fps_div=1001", "-o", "null"}, frames(64, 48, 3));
    EXPECT_EQ(r.out, null_lines(64, 48, 30000, 1001, 3));

    // Empty input still reports the format with FRAMES=0, and an unknown parameter on the null
    // export is accepted without any message.
    r = run_dulm({"-i", "420p:w=64,h=48", "-o", "null:whatever=1"}, "");
    EXPECT_EQ(r.out, null_lines(64, 48, 25, 1, 0));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Import420p, PartialLastFrameIsDroppedWithAWarning)
{
    // Five halves of a frame: two whole frames and half of a third, so FRAMES=2 and the warning
    // counts the cut frame from 1 as frame 3.
    const std::string input = frames(64, 48, 3).substr(0, 64 * 48 * 3 / 2 * 5 / 2);
    RunResult r = run_dulm({"-i", "420p:w=64,h=48", "-o", "null"}, input);
    EXPECT_EQ(r.out, null_lines(64, 48, 25, 1, 2));
    EXPECT_EQ(r.err, "[420p] Warning: Frame 3 - partial frame read!\n");
    EXPECT_EQ(r.status, 0);

    // With il=0 the 420p export writes just the two whole frames.
    r = run_dulm({"-i", "420p:w=64,h=48,il=0", "-o", "420p"}, input);
    EXPECT_EQ(r.out.size(), 2u * 64 * 48 * 3 / 2);
    EXPECT_EQ(r.status, 0);

    // Luma and chroma are read separately: a cut inside the chroma, or
    // right after the luma, is the same partial frame, and the whole frames
    // before it come out unchanged.
    const std::size_t frame = 64 * 48 * 3 / 2;
    const std::string whole = frames(64, 48, 3);
    const std::string two = run_dulm({"-i", "420p:w=64,h=48,il=0", "-o", "420p"}, whole.substr(0, 2 * frame)).out;
    // Cuts exactly at the end of the luma, 10 bytes into the chroma, and one byte short of the
    // full frame.
    for (const std::size_t extra : {std::size_t{64 * 48}, std::size_t{64 * 48 + 10}, frame - 1}) {
        r = run_dulm({"-i", "420p:w=64,h=48,il=0", "-o", "420p"}, whole.substr(0, 2 * frame + extra));
        EXPECT_EQ(r.out, two) << extra;
        EXPECT_EQ(r.err, "[420p] Warning: Frame 3 - partial frame read!\n") << extra;
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Import420p, InitErrors)
{
    struct Case {
        std::string spec;
        std::string err;
    };
    // Minimum sizes differ by siting: interlaced chroma needs 6x8, or 4x8 with mpeg1, and
    // progressive needs 6x4; with both fps and fps_div at 0, only the FPS error is reported.
    const Case cases[] = {
        {"420p", "[420p] Error: Incorrect frame size: 0 x 0 !\n"},
        {"420p:w=-4,h=8", "[420p] Error: Incorrect frame size: -4 x 8 !\n"},
        {"420p:w=641,h=480", "[420p] Error: Uneven frame size: 641x480!\n"},
        {"420p:w=640,h=482", "[420p] Error: Height of interlaced frame must be multiple of 4: height=482 !\n"
         "  If the chroma is progressive, add il=0 to the import's parameters.\n"},
        {"420p:w=640,h=482,il=7", "[420p] Error: Height of interlaced frame must be multiple of 4: height=482 !\n"
         "  If the chroma is progressive, add il=0 to the import's parameters.\n"},
        {"420p:w=640,h=480,fps=0", "[420p] Error: Incorrect FPS: 0 !\n"},
        {"420p:w=640,h=480,fps_div=0", "[420p] Error: Incorrect FPS_DIV: 0 !\n"},
        {"420p:w=640,h=480,fps=0,fps_div=0", "[420p] Error: Incorrect FPS: 0 !\n"},
        {"420p:w=4,h=8", "[420p] Error: Frame too small for interlaced chroma: 4x8 < 6x8 !\n"},
        {"420p:w=4,h=8,mpeg1", ""},
        {"420p:w=2,h=8,mpeg1", "[420p] Error: Frame too small for interlaced chroma: 2x8 < 4x8 !\n"},
        {"420p:w=6,h=4", "[420p] Error: Frame too small for interlaced chroma: 6x4 < 6x8 !\n"},
        {"420p:w=6,h=4,il=0", ""},
        {"420p:w=6,h=2,il=0", "[420p] Error: Frame too small for progressive chroma: 6x2 < 6x4 !\n"},
        {"420p:w=65536,h=65536",
         "[420p] Error: Frame size too large: 65536x65536 (3 x width x height must not exceed 2147483647 bytes)!\n"},
        {"420p:w=2147483646,h=2147483644",
         "[420p] Error: Frame size too large: 2147483646x2147483644 (3 x width x height must not exceed 2147483647 "
         "bytes)!\n"},
        {"420p:w=26756,h=26756",
         "[420p] Error: Frame size too large: 26756x26756 (3 x width x height must not exceed 2147483647 bytes)!\n"},
        {"420p:w=640,h=480,mpeg2=1", "[420p] Error: Unknown parameter: 'mpeg2'\n  Did you mean mpeg1?\n"},
    };
    for (const auto& c : cases) {
        // -t checks initialisation only, with no input given, so every failure here comes from the
        // import's parameter checks.
        const RunResult r = run_dulm({"-t", "-i", c.spec, "-o", "null"});
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << c.spec << r.err;
            continue;
        }
        // Each failing import is followed by the framework's own init failure line.
        EXPECT_EQ(r.err, c.err + "[dulm_init] Error: Init failed on '420p'!\n") << c.spec;
        EXPECT_EQ(r.out, "") << c.spec;
        EXPECT_EQ(r.status, 1) << c.spec;
    }
    // The largest frame that fits is accepted (nothing is read in test mode).
    EXPECT_EQ(run_dulm({"-t", "-i", "420p:w=26754,h=26754,il=0", "-o", "420p"}).status, 0);
}

TEST(Export420p, RoundTripIsExactForAllSitings)
{
    // All eight combinations of edge style, mpeg1 siting and chroma interlacing must come back
    // byte for byte after import and export.
    for (const bool hard : {false, true}) {
        for (const char* mpeg1 : {"0", "1"}) {
            for (const char* il : {"0", "1"}) {
                const std::string input = smooth_frames(96, 64, 3, hard, 7);
                const std::string in_spec = std::string("420p:w=96,h=64,mpeg1=") + mpeg1 + ",il=" + il;
                // The export is given only the mpeg1 siting; il is left to come from the import.
                const RunResult r = run_dulm({"-i", in_spec, "-o", std::string("420p:mpeg1=") + mpeg1}, input);
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.err, "");
                EXPECT_TRUE(r.out == input) << in_spec << " hard=" << hard;
            }
        }
    }
}

TEST(Export420p, LumaAlwaysSurvivesAndForcedSitingApplies)
{
    const std::string input = frames(64, 48, 2, 5);
    // Whatever siting the export forces, only the luma of each frame is compared, because chroma
    // may be resampled.
    for (const char* out : {"420p", "420p:il=0", "420p:il=1", "420p:mpeg1"}) {
        const RunResult r = run_dulm({"-i", "420p:w=64,h=48", "-o", out}, input);
        ASSERT_EQ(r.out.size(), input.size());
        for (int f = 0; f < 2; ++f) {
            const std::size_t at = static_cast<std::size_t>(f) * 64 * 48 * 3 / 2;
            EXPECT_EQ(r.out.substr(at, 64 * 48), input.substr(at, 64 * 48)) << out;
        }
    }
    // Interlaced chroma forced to progressive differs from the interlaced round trip.
    const std::string smooth = smooth_frames(64, 48, 1, true, 3);
    // Interlaced chroma exported as progressive no longer matches the hard-edged chroma, while
    // il=1 gives the input back.
    EXPECT_NE(run_dulm({"-i", "420p:w=64,h=48", "-o", "420p:il=0"}, smooth).out, smooth);
    EXPECT_EQ(run_dulm({"-i", "420p:w=64,h=48", "-o", "420p:il=1"}, smooth).out, smooth);
}

TEST(Export420p, HeightNotAMultipleOfFour)
{
    // A height of 482 is not a multiple of 4: the default export warns and keeps the bytes, il=0
    // is silent, il=1 fails at init, and il=5 warns and then fails on the frame with no output.
    const std::string input = smooth_frames(64, 482, 1, false, 1);
    RunResult r = run_dulm({"-i", "420p:w=64,h=482,il=0", "-o", "420p"}, input);
    EXPECT_EQ(r.err, "[420p] Warning: Interlacing impossible (h=482).\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == input);

    r = run_dulm({"-i", "420p:w=64,h=482,il=0", "-o", "420p:il=0"}, input);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    r = run_dulm({"-i", "420p:w=64,h=482,il=0", "-o", "420p:il=1"}, input);
    EXPECT_EQ(r.err,
              "[420p] Error: Height must be multiple of 4 for interlacing: h=482 !\n"
              "[dulm_init] Error: Init failed on '420p'!\n");
    EXPECT_EQ(r.status, 1);

    r = run_dulm({"-i", "420p:w=64,h=482,il=0", "-o", "420p:il=5"}, input);
    EXPECT_EQ(r.err,
              "[420p] Warning: Interlacing impossible (h=482).\n"
              "[420p] Error: Can't process interlaced frame!\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
}

TEST(Export420p, FailedWriteIsAnError)
{
    // Writing to /dev/full makes the first frame's write fail with ENOSPC, which is reported with
    // its cause and exit status 1.
    const RunResult r = run_dulm({"-i", "420p:w=64,h=48", "-o", "420p"}, frames(64, 48, 2), "/dev/full");
    EXPECT_EQ(r.err, "[420p] Error: Frame 1 - write failed!\n  Cause: No space left on device.\n");
    EXPECT_EQ(r.status, 1);
}

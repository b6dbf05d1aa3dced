/*
 * Tests the timecode stamp in two ways. draw_number is drawn straight into 444 images and read
 * back as W/B/. cells through Frame444. The filter is run from the command line on grey 420p
 * frames, and changed() measures the extent of the luma it altered. SizeLimits also builds the
 * filter by hand to reach a width the import cannot produce.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/registry.h"
#include "image/image.h"
#include "modules/timecode/draw.h"
#include "tests/support/capture.h"
#include "tests/support/run.h"
#include "tests/support/test_modules.h"

using timecode::draw_number;

namespace {

struct Frame444 {
    std::vector<std::uint8_t> bytes;
    Image444 img{};
    // The first init with nullptr only sizes the image. The buffer is then allocated and bound by
    // the second init. Chroma is filled with 60 so that drawn pixels, whose chroma is 128, stand
    // apart from the background.
    Frame444(int w, int h, std::uint8_t luma)
    {
        image444_init(&img, w, h, nullptr);
        bytes.assign(static_cast<std::size_t>(img.total_size), 60);
        image444_init(&img, w, h, bytes.data());
        std::fill(img.y, img.y + img.size, luma);
    }
    // A pixel reads 'W' or 'B' only with luma 255 or 0 and both chromas at 128; untouched
    // background (luma 100, chroma 60) reads '.'.
    char at(int col, int row) const
    {
        const auto i = static_cast<std::size_t>(row * img.width + col);
        if (img.y[i] == 255 && img.cb[i] == 128 && img.cr[i] == 128)
            return 'W';
        if (img.y[i] == 0 && img.cb[i] == 128 && img.cr[i] == 128)
            return 'B';
        return '.';
    }
    // Returns the 8x8 block whose top-left corner is (col, row), as eight newline-ended rows.
    std::string cell(int col, int row) const
    {
        std::string s;
        for (int r = 0; r < 8; ++r) {
            for (int k = 0; k < 8; ++k)
                s += at(col + k, row + r);
            s += '\n';
        }
        return s;
    }
};

}  // namespace

TEST(Timecode, DigitOneInkThenShadow)
{
    // Drawn at x=8, the rightmost of the ten 8-pixel cells starts at 8+72=80, so the single digit
    // lands in cell(80, 8).
    Frame444 f(88, 16, 100);
    draw_number(&f.img, 8, 8, 1);
    // Derived by hand from the glyph, ink then shadow pixel by pixel.
    EXPECT_EQ(f.cell(80, 8),
              "....W...\n"
              "...WWB..\n"
              "..W.WB..\n"
              "...BWB..\n"
              "....WB..\n"
              "....WB..\n"
              "..WWWWW.\n"
              "...BBBBB\n");
    // Nothing outside the cell changes.
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 88; ++col) {
            // Only pixels left of or above that cell are checked.
            if (col < 80 || row < 8) {
                ASSERT_EQ(f.at(col, row), '.') << col << "," << row;
            }
        }
    }
}

TEST(Timecode, NumbersAreRightAlignedWithoutLeadingZeros)
{
    Frame444 f(120, 16, 100);
    draw_number(&f.img, 10, 4, 1234);
    for (int c = 0; c < 10; ++c) {
        // 1234 has four digits, so the six cells before them stay blank.
        const int digit = c < 6 ? -1 : c - 5;  // cells 6..9 hold 1, 2, 3, 4
        const int col = 10 + 8 * c;
        Frame444 single(120, 16, 100);
        if (digit >= 0)
            draw_number(&single.img, col - 72, 4, static_cast<std::uint32_t>(digit));
        EXPECT_EQ(f.cell(col, 4), single.cell(col, 4)) << "cell " << c;
    }
    Frame444 zero(120, 16, 100);
    draw_number(&zero.img, 10, 4, 0);
    // Zero still draws a '0' glyph in the rightmost cell (10+72=82) instead of leaving it blank.
    EXPECT_NE(zero.cell(82, 4), Frame444(120, 16, 100).cell(82, 4));

    // The largest count fills all ten cells.
    Frame444 full(80, 8, 100);
    draw_number(&full.img, 0, 0, 4294967295u);
    Frame444 four(80, 8, 100);
    // 4294967295 has ten digits, so the leftmost cell at x=0 holds its first digit, 4.
    draw_number(&four.img, -72, 0, 4);
    EXPECT_EQ(full.cell(0, 0), four.cell(0, 0));
}

namespace {

// Each 420p frame is w*h luma bytes of 100 followed by w*h/2 chroma bytes of 128.
std::string grey_frames(int w, int h, int n)
{
    std::string one(static_cast<std::size_t>(w * h), char(100));
    one += std::string(static_cast<std::size_t>(w * h / 2), char(128));
    std::string all;
    for (int i = 0; i < n; ++i)
        all += one;
    return all;
}

struct Box {
    // The sentinels stay in place when no pixel changed, so max_col == -1 means an untouched
    // frame.
    int min_col = 1 << 30, max_col = -1, min_row = 1 << 30, max_row = -1;
};

// Extent of the luma that differs from the grey input in frame `index`.
Box changed(const std::string& out, int w, int h, int index)
{
    Box b;
    // Frames are w*h*3/2 bytes apart; only the luma plane at the start of each frame is scanned.
    const std::size_t base = static_cast<std::size_t>(index * w * h * 3 / 2);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            if (out[base + static_cast<std::size_t>(row * w + col)] == char(100))
                continue;
            b.min_col = std::min(b.min_col, col);
            b.max_col = std::max(b.max_col, col);
            b.min_row = std::min(b.min_row, row);
            b.max_row = std::max(b.max_row, row);
        }
    }
    return b;
}

}  // namespace

TEST(Timecode, PlacementThroughTheCommandLine)
{
    struct Case {
        const char* spec;
        int min_col, max_col, min_row, max_row;
    };
    const Case cases[] = {
        {"timecode", 82, 87, 8, 15},
        {"timecode:x=-1", 639 + 74, 639 + 79, 8, 15},
        {"timecode:x=5000", 640 + 74, 640 + 79, 8, 15},
        {"timecode:x=-5000,y=-1", 74, 79, 23, 30},
        {"timecode:y=5000", 82, 87, 24, 31},
    };
    // Each run has a single frame, numbered 0, so the expected box is the bounds of the ink and
    // shadow of one '0' glyph.
    for (const auto& c : cases) {
        const RunResult r = run_dulm({"-i", "420p:w=720,h=32", "-f", c.spec, "-o", "420p"}, grey_frames(720, 32, 1));
        ASSERT_EQ(r.status, 0) << r.err;
        const Box b = changed(r.out, 720, 32, 0);
        EXPECT_EQ(b.min_col, c.min_col) << c.spec;
        EXPECT_EQ(b.max_col, c.max_col) << c.spec;
        EXPECT_EQ(b.min_row, c.min_row) << c.spec;
        EXPECT_EQ(b.max_row, c.max_row) << c.spec;
    }
}

TEST(Timecode, StampsStackAndRangesCountEveryFrame)
{
    // Two filters keeping the default y draw at rows 8 and 16.
    RunResult r = run_dulm({"-i", "420p:w=96,h=32", "-f", "timecode", "-f", "timecode", "-o", "420p"},
                           grey_frames(96, 32, 1));
    // The two stamps together cover rows 8 through 23.
    Box b = changed(r.out, 96, 32, 0);
    EXPECT_EQ(b.min_row, 8);
    EXPECT_EQ(b.max_row, 23);

    // Frames 3 and 4 are stamped with their own numbers; the others pass.
    r = run_dulm({"-i", "420p:w=96,h=32", "-f", "timecode@3-4", "-o", "420p"}, grey_frames(96, 32, 5));
    ASSERT_EQ(r.status, 0);
    // Output frames 0, 1 and 4 fall outside the range 3-4, which matches output frames 2 and 3.
    for (int i : {0, 1, 4})
        EXPECT_EQ(changed(r.out, 96, 32, i).max_col, -1) << i;
    const RunResult direct = run_dulm({"-i", "420p:w=96,h=32", "-f", "timecode", "-o", "420p"}, grey_frames(96, 32, 4));
    const std::size_t frame = 96 * 32 * 3 / 2;
    // Frames 2 and 3 must match a plain run, so stamps inside a range still show the count of
    // every frame.
    EXPECT_EQ(r.out.substr(2 * frame, 2 * frame), direct.out.substr(2 * frame, 2 * frame));
}

TEST(Timecode, SizeLimits)
{
    // 80x8 is the smallest size accepted, one cell tall and ten cells wide.
    EXPECT_EQ(run_dulm({"-t", "-i", "420p:w=80,h=8,il=1", "-f", "timecode", "-o", "null"}).status, 0);
    RunResult r = run_dulm({"-t", "-i", "420p:w=78,h=8", "-f", "timecode", "-o", "null"});
    EXPECT_EQ(r.err, "[timecode] Error: Image width too small (78 < 80)!\n[dulm_init] Error: Init failed on 'timecode'!\n");
    EXPECT_EQ(r.status, 1);
    r = run_dulm({"-t", "-i", "420p:w=80,h=6,il=0", "-f", "timecode", "-o", "null"});
    EXPECT_EQ(r.err, "[timecode] Error: Image height too small (6 < 8)!\n[dulm_init] Error: Init failed on 'timecode'!\n");
    r = run_dulm({"-t", "-i", "420p:w=80,h=8", "-f", "timecode:z=1", "-o", "null"});
    EXPECT_EQ(r.err, "[timecode] Error: Unknown parameter: 'z'\n  The parameters are: x and y.\n"
                     "[dulm_init] Error: Init failed on 'timecode'!\n");

    // An odd width never comes from the 420p import; the module checks anyway.
    register_test_modules();
    CapturedLog log;
    Module* m = dulm_create_filter("timecode");
    ASSERT_NE(m, nullptr);
    m->width = 79;
    m->height = 8;
    // init returns 0 on failure.
    EXPECT_EQ(m->init(m), 0);
    EXPECT_EQ(log.text(), "[timecode] Error: Image width too small (79 < 80)!\n");
    free_module(m);
}

// YUV4MPEG2 streams: the header rules, and the y4m modules run as a user
// runs them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/y4m/header.h"
#include "tests/support/run.h"
#include "tools/sample/cartoon.h"

namespace {

constexpr int kW = 160;
constexpr int kH = 96;
constexpr std::size_t kFrameBytes = kW * kH * 3 / 2;

cartoon::ClipOptions clip(cartoon::Mode mode, int frames, bool bottom_first = false)
{
    cartoon::ClipOptions o;
    o.width = kW;
    o.height = kH;
    o.frames = frames;
    o.mode = mode;
    o.bottom_first = bottom_first;
    return o;
}

std::vector<std::string> frames_of(const cartoon::ClipOptions& o)
{
    std::vector<std::string> frames;
    for (int i = 0; i < o.frames; ++i) {
        const cartoon::Frame f = cartoon::clip_frame(o, i);
        frames.emplace_back(f.bytes.begin(), f.bytes.end());
    }
    return frames;
}

std::string raw(const std::vector<std::string>& frames)
{
    std::string bytes;
    for (const auto& f : frames)
        bytes += f;
    return bytes;
}

std::string stream(const std::string& header, const std::vector<std::string>& frames)
{
    std::string bytes = header + "\n";
    for (const auto& f : frames)
        bytes += "FRAME\n" + f;
    return bytes;
}

const std::string kHeader = "YUV4MPEG2 W160 H96 F30000:1001 It A10:11 C420mpeg2";

std::string parse_error(const std::string& line)
{
    y4m::Header header;
    char reason[256];
    const char* refused = y4m::parse_header(line.data(), line.size(), header, reason, sizeof reason);
    return refused == nullptr ? "" : refused;
}

}  // namespace

TEST(Y4mHeader, TagsAndDefaults)
{
    y4m::Header h;
    char reason[256];
    const std::string line = "YUV4MPEG2 W720 H480 F30000:1001 Ib A10:11 C420paldv XYSCSS=420PALDV";
    ASSERT_EQ(y4m::parse_header(line.data(), line.size(), h, reason, sizeof reason), nullptr) << reason;
    EXPECT_EQ(h.width, 720);
    EXPECT_EQ(h.height, 480);
    EXPECT_EQ(h.fps, 30000);
    EXPECT_EQ(h.fps_div, 1001);
    EXPECT_EQ(h.interlacing, 'b');
    EXPECT_EQ(h.aspect_num, 10);
    EXPECT_EQ(h.aspect_den, 11);
    EXPECT_EQ(h.mpeg1, 0);
    // No I, A or C: progressive, aspect unknown, centred chroma.
    y4m::Header plain;
    const std::string bare = "YUV4MPEG2 W64 H48 F25:1";
    ASSERT_EQ(y4m::parse_header(bare.data(), bare.size(), plain, reason, sizeof reason), nullptr) << reason;
    EXPECT_EQ(plain.interlacing, 'p');
    EXPECT_EQ(plain.aspect_num, 0);
    EXPECT_EQ(plain.mpeg1, 1);
}

TEST(Y4mHeader, RefusedHeaders)
{
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"RIFF", "The input is not a YUV4MPEG2 stream (it does not begin with \"YUV4MPEG2\")!"},
        {"YUV4MPEG2X W64", "The input is not a YUV4MPEG2 stream (it does not begin with \"YUV4MPEG2\")!"},
        {"YUV4MPEG2 W64 H48 F25:1 C444",
         "Colour space 'C444' is not 4:2:0 with 8 bits; convert it upstream (ffmpeg -pix_fmt yuv420p)!"},
        {"YUV4MPEG2 W64 H48 F25:1 C420p10",
         "Colour space 'C420p10' is not 4:2:0 with 8 bits; convert it upstream (ffmpeg -pix_fmt yuv420p)!"},
        {"YUV4MPEG2 W64 H48", "The stream header gives no frame rate (F)!"},
        {"YUV4MPEG2 H48 F25:1", "The stream header gives no frame size (W and H)!"},
        {"YUV4MPEG2 W-64 H48 F25:1", "Bad frame width in the stream header: 'W-64'!"},
        {"YUV4MPEG2 W64 H99999999999 F25:1", "Bad frame height in the stream header: 'H99999999999'!"},
        {"YUV4MPEG2 W64 H48 F25", "Bad frame rate in the stream header: 'F25'!"},
        {"YUV4MPEG2 W64 H48 F0:1", "Bad frame rate in the stream header: 'F0:1'!"},
        {"YUV4MPEG2 W64 H48 F25:1 Ix", "Bad interlacing in the stream header: 'Ix'!"},
        {"YUV4MPEG2 W64 H48 F25:1 A1:0", "Bad pixel aspect in the stream header: 'A1:0'!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_error(c.line), c.reason) << c.line;
}

TEST(Y4m, GivesTheBytesOfTheRawImportWithMatchingSettings)
{
    const auto frames = frames_of(clip(cartoon::Mode::telecine, 30));
    for (const char* filter : {"vivezave", "dodavorad", "rodizirer"}) {
        const RunResult from_y4m = run_dulm({"-i", "y4m", "-f", filter, "-o", "420p"}, stream(kHeader, frames));
        const RunResult from_raw =
            run_dulm({"-i", "420p:w=160,h=96,fps=30000,fps_div=1001,il=1", "-f", filter, "-o", "420p"}, raw(frames));
        ASSERT_EQ(from_y4m.status, 0) << from_y4m.err;
        EXPECT_TRUE(from_y4m.out == from_raw.out) << filter;
        EXPECT_EQ(from_y4m.err, from_raw.err) << filter;
    }
    // The header's C420jpeg (or none) is the MPEG-1 siting of the raw import.
    const auto plain = frames_of(clip(cartoon::Mode::progressive, 4));
    const RunResult jpeg = run_dulm({"-i", "y4m", "-o", "420p"}, stream("YUV4MPEG2 W160 H96 F25:1 Ip", plain));
    const RunResult mpeg1 = run_dulm({"-i", "420p:w=160,h=96,il=0,mpeg1", "-o", "420p"}, raw(plain));
    EXPECT_TRUE(jpeg.out == mpeg1.out);
}

TEST(Y4m, ExportHeaderDescribesTheStreamLeavingTheChain)
{
    const auto frames = frames_of(clip(cartoon::Mode::telecine, 30));
    const std::string input = stream(kHeader, frames);
    // Pass-through keeps every property and every byte.
    const RunResult same = run_dulm({"-i", "y4m", "-o", "y4m"}, input);
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_TRUE(same.out == input);
    // Inverse telecine: 4/5 of the rate, progressive; aspect and siting kept.
    const RunResult ivtc = run_dulm({"-i", "y4m", "-f", "vivezave", "-o", "y4m"}, input);
    ASSERT_EQ(ivtc.status, 0) << ivtc.err;
    const std::string header = "YUV4MPEG2 W160 H96 F24000:1001 Ip A10:11 C420mpeg2\n";
    EXPECT_EQ(ivtc.out.substr(0, header.size()), header);
    EXPECT_EQ(ivtc.out.size(), header.size() + 24 * (6 + kFrameBytes));
    // The siting written can be chosen; a stream without frames still has
    // its header.
    const RunResult empty = run_dulm({"-i", "y4m", "-o", "y4m:mpeg1=1"}, kHeader + "\n");
    EXPECT_EQ(empty.out, "YUV4MPEG2 W160 H96 F30000:1001 It A10:11 C420jpeg\n");
    EXPECT_EQ(empty.status, 0);
}

TEST(Y4m, BottomFirstHeaderSetsTheTelecineFieldOrder)
{
    const auto o = clip(cartoon::Mode::telecine, 50, true);
    const RunResult r = run_dulm({"-i", "y4m", "-f", "vivezave", "-o", "420p"},
                                 stream("YUV4MPEG2 W160 H96 F30000:1001 Ib", frames_of(o)));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 40 * kFrameBytes);
    for (int j = 0; j < 40; ++j) {
        const cartoon::Frame film = cartoon::film_frame(o, j);
        EXPECT_EQ(r.out.substr(j * kFrameBytes, kW * kH), std::string(film.bytes.begin(), film.bytes.begin() + kW * kH))
            << j;
    }
}

TEST(Y4m, RefusedStreamsAndBrokenFrames)
{
    const auto frames = frames_of(clip(cartoon::Mode::progressive, 3));
    const std::string fail = "[dulm_init] Error: Init failed on 'y4m'!\n";
    const struct {
        std::string input;
        std::string err;
    } refused[] = {
        {raw(frames), "[y4m] Error: The input is not a YUV4MPEG2 stream (it does not begin with \"YUV4MPEG2\")!\n"},
        {"", "[y4m] Error: No YUV4MPEG2 stream header on the standard input!\n"},
        {"YUV4MPEG2 W160 H96 F25:1 C444\n",
         "[y4m] Error: Colour space 'C444' is not 4:2:0 with 8 bits; convert it upstream (ffmpeg -pix_fmt yuv420p)!\n"},
        {"YUV4MPEG2 W160 H98 F25:1 It\n",
         "[y4m] Error: Height of interlaced frame must be multiple of 4: height=98 !\n"},
        {"YUV4MPEG2 W161 H96 F25:1\n", "[y4m] Error: Uneven frame size: 161x96!\n"},
    };
    for (const auto& c : refused) {
        const RunResult r = run_dulm({"-i", "y4m", "-o", "420p"}, c.input);
        EXPECT_EQ(r.err, c.err + fail);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
    }
    // A frame without its FRAME line: the frames before it are written.
    std::string broken = stream("YUV4MPEG2 W160 H96 F25:1", {frames[0], frames[1]}) + frames[2];
    RunResult r = run_dulm({"-i", "y4m", "-o", "420p"}, broken);
    EXPECT_EQ(r.err, "[y4m] Error: Frame 3 - no FRAME line before it!\n");
    EXPECT_EQ(r.out.size(), 2 * kFrameBytes);
    EXPECT_EQ(r.status, 1);
    // A partial last frame is dropped with a warning, as raw input's is.
    const std::string cut = stream("YUV4MPEG2 W160 H96 F25:1", frames);
    r = run_dulm({"-i", "y4m", "-o", "420p"}, cut.substr(0, cut.size() - 100));
    EXPECT_EQ(r.err, "[y4m] Warning: Frame 3 - partial frame read!\n");
    EXPECT_EQ(r.out.size(), 2 * kFrameBytes);
    EXPECT_EQ(r.status, 0);
}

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

// Both sizes are even, and 96 is a multiple of 4, so interlaced headers of this size are accepted.
constexpr int kW = 160;
constexpr int kH = 96;
// One 4:2:0 frame without its FRAME line: 160·96·3/2 = 23040 bytes.
constexpr std::size_t kFrameBytes = kW * kH * 3 / 2;

// Options for a cartoon sample clip of the test size; bottom_first sets the telecine field order
// used in BottomFirstHeaderSetsTheTelecineFieldOrder.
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

// The clip's frames as byte strings, in frame order from 0.
std::vector<std::string> frames_of(const cartoon::ClipOptions& o)
{
    std::vector<std::string> frames;
    for (int i = 0; i < o.frames; ++i) {
        const cartoon::Frame f = cartoon::clip_frame(o, i);
        frames.emplace_back(f.bytes.begin(), f.bytes.end());
    }
    return frames;
}

// The frames back to back with no header or FRAME lines, as the 420p import reads them.
std::string raw(const std::vector<std::string>& frames)
{
    std::string bytes;
    for (const auto& f : frames)
        bytes += f;
    return bytes;
}

// A newline ends the header, and each frame follows a bare "FRAME\n"; with no frames the stream is
// the header line alone.
std::string stream(const std::string& header, const std::vector<std::string>& frames)
{
    std::string bytes = header + "\n";
    for (const auto& f : frames)
        bytes += "FRAME\n" + f;
    return bytes;
}

// This header matches the raw settings fps=30000, fps_div=1001, il=1 used by the raw import below:
// It marks interlaced frames, A gives the pixel aspect and C the chroma siting.
const std::string kHeader = "YUV4MPEG2 W160 H96 F30000:1001 It A10:11 C420mpeg2";

// Without a newline, find returns npos and substr keeps the whole text.
std::string first_line(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The result is empty when parse_header returns null (accepted); otherwise it is the text of the
// pointer it returns.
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
    // The line carries both the C420paldv tag and the XYSCSS tag; that siting gives mpeg1 0.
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
    // Each row pairs a header with the first line of its message: W-64 is negative, H99999999999
    // overflows, F25 lacks its divisor, F0:1 and A1:0 have a zero term, and YUV4MPEG2X is not the
    // word followed by a space.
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
        {"YUV4MPEG2 W64 H48 F25:1 XYSCSS=422",
         "Colour space 'XYSCSS=422' is not 4:2:0 with 8 bits; convert it upstream (ffmpeg -pix_fmt yuv420p)!"},
    };
    // Only the first line is compared, since a message may carry a second line of advice, as in
    // CraftedStreams.
    for (const auto& c : cases)
        EXPECT_EQ(first_line(parse_error(c.line)), c.reason) << c.line;
}

TEST(Y4mHeader, EveryEightBitSpellingAndTheXTags)
{
    struct Case {
        const char* line;
        int mpeg1;
        const char* label;  // null: none
    };
    // The C tag decides the siting whatever its position: in the last row C420jpeg overrides
    // XYSCSS=420PALDV and gives mpeg1 1. An XYSCSS tag alone sets the siting but leaves no label.
    const Case cases[] = {
        {"YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0 C420 XLENGTH=240", 1, "420"},
        {"YUV4MPEG2 C420paldv W64 H48 F25:1", 0, "420paldv"},
        {"YUV4MPEG2 W64 H48 F25:1 XYSCSS=420MPEG2", 0, nullptr},
        {"YUV4MPEG2 XYSCSS=420PALDV F25:1 H48 W64 C420jpeg", 1, "420jpeg"},
    };
    for (const Case& c : cases) {
        y4m::Header h;
        char reason[256];
        const std::string line = c.line;
        ASSERT_EQ(y4m::parse_header(line.data(), line.size(), h, reason, sizeof reason), nullptr) << reason;
        EXPECT_EQ(h.mpeg1, c.mpeg1) << c.line;
        // EXPECT_STREQ cannot take a null pointer, so both sides map null to "-".
        EXPECT_STREQ(h.siting_label == nullptr ? "-" : h.siting_label, c.label == nullptr ? "-" : c.label) << c.line;
    }
    y4m::Header h;
    char reason[256];
    // Every X tag is collected in its order, including XLENGTH, which also sets length; I? is kept
    // as '?'.
    const std::string line = "YUV4MPEG2 W64 XA=1 H48 F25:1 I? XLENGTH=12 C420jpeg XCOLORRANGE=FULL";
    ASSERT_EQ(y4m::parse_header(line.data(), line.size(), h, reason, sizeof reason), nullptr) << reason;
    EXPECT_EQ(h.interlacing, '?');
    EXPECT_EQ(h.length, 12);
    EXPECT_STREQ(h.x_tags, "XA=1 XLENGTH=12 XCOLORRANGE=FULL");
    // Written again: the count as it is now (or none), the siting's old
    // name when the export re-sited the chroma, the others as they were.
    char out[256];
    // The new count replaces XLENGTH's 12 with 9; the result begins with a space so it can follow
    // the header's last tag directly.
    y4m::carried_tags("XYSCSS=420JPEG XLENGTH=12 XCOLORRANGE=FULL", 9, nullptr, out, sizeof out);
    EXPECT_STREQ(out, " XYSCSS=420JPEG XLENGTH=9 XCOLORRANGE=FULL");
    // A count of -1 drops XLENGTH, and a new siting label rewrites XYSCSS in upper case.
    y4m::carried_tags("XYSCSS=420JPEG XLENGTH=12 XCOLORRANGE=FULL", -1, "420mpeg2", out, sizeof out);
    EXPECT_STREQ(out, " XYSCSS=420MPEG2 XCOLORRANGE=FULL");
}

TEST(Y4m, GivesTheBytesOfTheRawImportWithMatchingSettings)
{
    const auto frames = frames_of(clip(cartoon::Mode::telecine, 30));
    // Each filter must give the same bytes and the same standard error from the y4m stream as from
    // the raw frames, so the y4m import adds nothing for this header.
    for (const char* filter : {"vivezave", "dodavorad", "rodizirer"}) {
        const RunResult from_y4m = run_dulm({"-i", "y4m", "-f", filter, "-o", "420p"}, stream(kHeader, frames));
        const RunResult from_raw =
            run_dulm({"-i", "420p:w=160,h=96,fps=30000,fps_div=1001,il=1", "-f", filter, "-o", "420p"}, raw(frames));
        ASSERT_EQ(from_y4m.status, 0) << from_y4m.err;
        // EXPECT_TRUE on == keeps gtest from printing megabytes of binary frames when they differ.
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
    // The header and each FRAME line come back byte for byte.
    EXPECT_TRUE(same.out == input);
    // Inverse telecine: 4/5 of the rate, progressive; aspect and siting kept.
    const RunResult ivtc = run_dulm({"-i", "y4m", "-f", "vivezave", "-o", "y4m"}, input);
    ASSERT_EQ(ivtc.status, 0) << ivtc.err;
    // Thirty telecined frames become 24 film frames, and 30000:1001 × 4/5 gives 24000:1001.
    const std::string header = "YUV4MPEG2 W160 H96 F24000:1001 Ip A10:11 C420mpeg2\n";
    EXPECT_EQ(ivtc.out.substr(0, header.size()), header);
    // Each frame costs "FRAME\n" (6 bytes) plus 23040, so the total is the header plus 24·23046
    // bytes.
    EXPECT_EQ(ivtc.out.size(), header.size() + 24 * (6 + kFrameBytes));
    // The siting written can be chosen; a stream without frames still has
    // its header.
    const RunResult empty = run_dulm({"-i", "y4m", "-o", "y4m:mpeg1=1"}, kHeader + "\n");
    // Export with mpeg1=1 writes C420jpeg; a header with no frames still ends with status 0.
    EXPECT_EQ(empty.out, "YUV4MPEG2 W160 H96 F30000:1001 It A10:11 C420jpeg\n");
    EXPECT_EQ(empty.status, 0);
}

TEST(Y4m, BottomFirstHeaderSetsTheTelecineFieldOrder)
{
    const auto o = clip(cartoon::Mode::telecine, 50, true);
    const RunResult r = run_dulm({"-i", "y4m", "-f", "vivezave", "-o", "420p"},
                                 stream("YUV4MPEG2 W160 H96 F30000:1001 Ib", frames_of(o)));
    ASSERT_EQ(r.status, 0) << r.err;
    // Fifty bottom-first telecined frames give 40 film frames.
    ASSERT_EQ(r.out.size(), 40 * kFrameBytes);
    for (int j = 0; j < 40; ++j) {
        const cartoon::Frame film = cartoon::film_frame(o, j);
        // Only the luma plane of each output frame is compared with film frame j.
        EXPECT_EQ(r.out.substr(j * kFrameBytes, kW * kH), std::string(film.bytes.begin(), film.bytes.begin() + kW * kH))
            << j;
    }
}

// Crafted streams: each ends with its whole frames written and status 0,
// or status 1 and a message naming the cause; none ends short with 0.
TEST(Y4m, CraftedStreams)
{
    const auto frames = frames_of(clip(cartoon::Mode::progressive, 3));
    const std::string three = "FRAME\n" + frames[0] + "FRAME\n" + frames[1] + "FRAME\n" + frames[2];
    const std::string header = "YUV4MPEG2 W160 H96 F25:1";
    // The init failure that follows a refused header, expected as the second line when the first
    // is shown.
    const std::string fail = "[dulm_init] Error: Init failed on 'y4m'!";
    struct Case {
        const char* what;
        std::string input;
        int status;
        int frames_out;
        // When second_line is empty, the second line of standard error is not checked.
        std::string first_line;  // of standard error; empty: nothing at all
        std::string second_line = "";
    };
    // Frame counts trace the cuts: 100 bytes off the last frame leaves 2 whole frames and a
    // warning with status 0. frames[2] written straight after frames[1] stops at frame 3 with 2
    // frames out, and FRAMES stops at frame 2 with 1 frame out. A FRAME line of 4100 extra bytes
    // is read through, unlike a header of that size.
    const Case cases[] = {
        {"vspipe's header", "YUV4MPEG2 W160 H96 F30000:1001 Ip A0:0 C420 XLENGTH=3\n" + three, 0, 3, ""},
        {"tags in any order", "YUV4MPEG2 C420paldv Ib F25:1 XYSCSS=420PALDV H96 A10:11 W160\n" + three, 0, 3, ""},
        {"a FRAME line of 4 KiB", header + "\nFRAME\n" + frames[0] + "FRAME X" + std::string(4100, '0') + "\n" +
                                      frames[1] + "FRAME\n" + frames[2],
         0, 3, ""},
        {"FRAME parameters", header + "\nFRAME Ittp XA=1\n" + frames[0] + "FRAME Ibii\n" + frames[1] +
                                 "FRAME  X\n" + frames[2],
         0, 3, ""},
        {"interlacing unknown", header + " I?\n" + three, 0, 3,
         "[y4m] Warning: The stream header leaves the interlacing unknown (I?): its frames are read as progressive "
         "(il=1 reads their chroma as interlaced)."},
        {"mixed interlacing", header + " Im\nFRAME Ittp\n" + frames[0] + "FRAME I1pp\n" + frames[1] + "FRAME\n" +
                                  frames[2],
         0, 3,
         "[y4m] Warning: The stream mixes progressive and interlaced frames (Im): each frame's chroma is read as its "
         "FRAME line says (progressive where it says nothing), and the stream is handed on as progressive."},
        {"a header with CR LF", header + " C420jpeg\r\n" + three, 1, 0,
         "[y4m] Error: Colour space 'C420jpeg\\r' is not 4:2:0 with 8 bits; convert it upstream (ffmpeg -pix_fmt "
         "yuv420p)!",
         "  The header ends in CR LF: the stream went through a text conversion, which damages its frames too."},
        {"a NUL inside a tag", header + std::string(" Ct\0st\n", 7) + three, 1, 0,
         "[y4m] Error: Colour space 'Ct\\x00st' is not 4:2:0 with 8 bits; convert it upstream (ffmpeg -pix_fmt "
         "yuv420p)!",
         fail},
        {"an older name for a colour space not 4:2:0", header + " XYSCSS=444\n" + three, 1, 0,
         "[y4m] Error: Colour space 'XYSCSS=444' is not 4:2:0 with 8 bits; convert it upstream (ffmpeg -pix_fmt "
         "yuv420p)!"},
        {"a stream ended inside its header", "YUV4MPEG2 W160 H9", 1, 0,
         "[y4m] Error: The input ended inside the stream header, after 17 bytes: 'YUV4MPEG2 W160 H9'!"},
        {"a header without end", header + std::string(5000, ' '), 1, 0,
         "[y4m] Error: The stream header does not end within 4096 bytes!"},
        {"no stream", "", 1, 0, "[y4m] Error: No YUV4MPEG2 stream header on the standard input!"},
        {"raw frames", raw(frames), 1, 0,
         "[y4m] Error: The input is not a YUV4MPEG2 stream (it does not begin with \"YUV4MPEG2\")!",
         "  Make one with ffmpeg first (ffmpeg -i INPUT -f yuv4mpegpipe -pix_fmt yuv420p -), or read raw frames "
         "with -i 420p."},
        {"a colour space not 4:2:0", header + " C444\n", 1, 0,
         "[y4m] Error: Colour space 'C444' is not 4:2:0 with 8 bits; convert it upstream (ffmpeg -pix_fmt "
         "yuv420p)!"},
        {"an interlaced height not a multiple of 4", "YUV4MPEG2 W160 H98 F25:1 It\n", 1, 0,
         "[y4m] Error: Height of interlaced frame must be multiple of 4: height=98 !"},
        {"an odd width", "YUV4MPEG2 W161 H96 F25:1\n", 1, 0, "[y4m] Error: Uneven frame size: 161x96!"},
        {"a frame without its FRAME line", header + "\nFRAME\n" + frames[0] + "FRAME\n" + frames[1] + frames[2], 1, 2,
         "[y4m] Error: Frame 3 - no FRAME line before it!"},
        {"a FRAME line of another word", header + "\nFRAME\n" + frames[0] + "FRAMES\n" + frames[1], 1, 1,
         "[y4m] Error: Frame 2 - no FRAME line before it!"},
        {"a stream cut inside a frame", header + "\n" + three.substr(0, three.size() - 100), 0, 2,
         "[y4m] Warning: Frame 3 - partial frame read!"},
        {"a stream cut inside a FRAME line", header + "\nFRAME\n" + frames[0] + "FRAME Ix", 0, 1,
         "[y4m] Warning: Frame 2 - partial frame read!"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_dulm({"-i", "y4m", "-o", "420p"}, c.input);
        EXPECT_EQ(r.status, c.status) << c.what;
        // The output size, in whole frames, shows how many frames were written before the stream
        // ended or failed.
        EXPECT_EQ(r.out.size(), c.frames_out * kFrameBytes) << c.what;
        // With no newline, end is npos and the whole text is compared; an empty standard error
        // matches an expected "".
        const std::size_t end = r.err.find('\n');
        EXPECT_EQ(r.err.substr(0, end), c.first_line) << c.what;
        // The second line is checked only when one is expected and the first line ended with a
        // newline.
        if (!c.second_line.empty() && end != std::string::npos) {
            EXPECT_EQ(first_line(r.err.substr(end + 1)), c.second_line) << c.what;
        }
    }
}

TEST(Y4m, ExportCarriesTheSourcesTagsAndSitingName)
{
    const auto frames = frames_of(clip(cartoon::Mode::telecine, 30));
    for (const char* header : {"YUV4MPEG2 W160 H96 F30000:1001 It A1:1 C420jpeg XYSCSS=420JPEG XCOLORRANGE=FULL",
                               "YUV4MPEG2 W160 H96 F30000:1001 It A0:0 C420 XLENGTH=30",
                               "YUV4MPEG2 W160 H96 F30000:1001 Ib A1:1 C420paldv XYSCSS=420PALDV"}) {
        const std::string input = stream(header, frames);
        // Each header, with its siting tags, XLENGTH or XCOLORRANGE, survives a pass-through
        // unchanged.
        const RunResult same = run_dulm({"-i", "y4m", "-o", "y4m"}, input);
        EXPECT_EQ(same.status, 0) << same.err;
        EXPECT_TRUE(same.out == input) << header;
    }
    // A filter that changes the frame count drops XLENGTH; an export that
    // re-sites the chroma names the new siting in both tags.
    const std::string tagged = "YUV4MPEG2 W160 H96 F30000:1001 It A1:1 C420jpeg XYSCSS=420JPEG XLENGTH=30 XA=b";
    // vivezave changes the count, so XLENGTH=30 goes, It becomes Ip and the rate drops to
    // 24000:1001. The mpeg1=0 export renames both siting tags, and XA=b stays.
    RunResult r = run_dulm({"-i", "y4m", "-f", "vivezave", "-o", "y4m:mpeg1=0"}, stream(tagged, frames));
    EXPECT_EQ(first_line(r.out), "YUV4MPEG2 W160 H96 F24000:1001 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2 XA=b");
    // Through dodavorad the header comes back exactly as it went in, XLENGTH included.
    r = run_dulm({"-i", "y4m", "-f", "dodavorad", "-o", "y4m"}, stream(tagged, frames));
    EXPECT_EQ(first_line(r.out), tagged);
    // The siting given to the import is the one named on the way out.
    r = run_dulm({"-i", "y4m:mpeg1=0", "-o", "y4m"}, stream("YUV4MPEG2 W160 H96 F25:1 C420", frames));
    EXPECT_EQ(first_line(r.out), "YUV4MPEG2 W160 H96 F25:1 Ip A0:0 C420mpeg2");
}

TEST(Y4m, RawImportRefusesAYuv4mpegStream)
{
    const std::string input = stream("YUV4MPEG2 W64 H48 F25:1", {std::string(64 * 48 * 3 / 2, 'x')});
    // The 30-byte cut is only the header and a FRAME line, shorter than a frame, so the refusal
    // rests on the stream's opening word.
    for (const std::string& bytes : {input, input.substr(0, 30)}) {
        const RunResult r = run_dulm({"-i", "420p:w=64,h=48", "-o", "420p"}, bytes);
        EXPECT_EQ(r.err, "[420p] Error: The input is a YUV4MPEG2 stream, not raw frames: read it with -i y4m!\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Y4m, FailedWritesNameTheirCause)
{
    const std::string input = stream(kHeader, frames_of(clip(cartoon::Mode::progressive, 2)));
    // Writing to /dev/full fails with ENOSPC: the y4m export fails at its header, and the 420p
    // export fails at frame 1.
    RunResult r = run_dulm({"-i", "y4m", "-o", "y4m"}, input, "/dev/full");
    EXPECT_EQ(r.err, "[y4m] Error: Stream header - write failed!\n  Cause: No space left on device.\n");
    EXPECT_EQ(r.status, 1);
    r = run_dulm({"-i", "y4m", "-o", "420p"}, input, "/dev/full");
    EXPECT_EQ(r.err, "[420p] Error: Frame 1 - write failed!\n  Cause: No space left on device.\n");
    EXPECT_EQ(r.status, 1);
}

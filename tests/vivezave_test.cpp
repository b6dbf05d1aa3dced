#include <gtest/gtest.h>

#include "modules/common.h"
#include "modules/vivezave/state.h"

#include <string>
#include <vector>

#include "core/registry.h"
#include "image/image.h"
#include "tests/support/capture.h"
#include "tests/support/run.h"
#include "tests/support/test_modules.h"
#include "tools/sample/cartoon.h"

// --- whole runs on telecined cartoon clips -------------------------------------

namespace {

constexpr int kW = 160;
constexpr int kH = 96;

cartoon::ClipOptions clip(int frames, int phase, int cut = -1)
{
    cartoon::ClipOptions o;
    o.width = kW;
    o.height = kH;
    o.frames = frames;
    o.mode = cartoon::Mode::telecine;
    o.phase = phase;
    o.cut = cut;
    return o;
}

std::string clip_bytes(const cartoon::ClipOptions& o)
{
    std::string bytes;
    for (int i = 0; i < o.frames; ++i) {
        const cartoon::Frame f = cartoon::clip_frame(o, i);
        bytes.append(f.bytes.begin(), f.bytes.end());
    }
    return bytes;
}

constexpr std::size_t kFrameBytes = kW * kH * 3 / 2;
constexpr std::size_t kLumaBytes = kW * kH;

std::string frame_at(const std::string& stream, std::size_t index)
{
    return stream.substr(index * kFrameBytes, kFrameBytes);
}

std::string film_bytes(const cartoon::ClipOptions& o, int film)
{
    const cartoon::Frame f = cartoon::film_frame(o, film);
    return {f.bytes.begin(), f.bytes.end()};
}

RunResult ivtc(const std::string& input, const std::string& filter = "vivezave")
{
    return run_dulm({"-i", "420p:w=160,h=96", "-f", filter, "-o", "420p"}, input);
}

// Number of chroma samples that differ from the film frame.
int chroma_differences(const std::string& out, const std::string& film)
{
    int n = 0;
    for (std::size_t i = kLumaBytes; i < kFrameBytes; ++i)
        n += out[i] != film[i];
    return n;
}

}  // namespace

TEST(Vivezave, SteadyTelecineRestoresEveryFilmFrame)
{
    // Phase 0: AA BB BC CD DD; phase 3 puts the first pair at slots 4, 5, so
    // three frames form a pre-group that drops its combed frame. The same
    // film telecined with the bottom field first comes back with
    // field_order=1.
    const struct {
        bool bottom_first;
        int phase;
        int frames;
        int out_frames;
        int first_film;
    } runs[] = {
        {false, 0, 100, 80, 0},
        {false, 3, 98, 78, 3},
        {true, 0, 100, 80, 0},
        {true, 3, 98, 78, 3},
    };
    for (const auto& c : runs) {
        auto o = clip(c.frames, c.phase);
        o.bottom_first = c.bottom_first;
        const std::string where = std::string(c.bottom_first ? "bottom" : "top") + " first, phase " +
                                  std::to_string(c.phase);
        const RunResult r = ivtc(clip_bytes(o), c.bottom_first ? "vivezave:field_order=1" : "vivezave");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << where;
        ASSERT_EQ(r.out.size(), static_cast<std::size_t>(c.out_frames) * kFrameBytes) << where;
        int chroma_off = 0;
        for (int j = 0; j < c.out_frames; ++j) {
            const std::string out = frame_at(r.out, static_cast<std::size_t>(j));
            const std::string film = film_bytes(o, c.first_film + j);
            ASSERT_EQ(out.substr(0, kLumaBytes), film.substr(0, kLumaBytes)) << where << " frame " << j;
            chroma_off += chroma_differences(out, film);
        }
        // Rebuilt frames pass the chroma through upsampling of two different
        // fields' siting; the weave keeps them exact here as well.
        EXPECT_EQ(chroma_off, 0) << where;
    }
}

TEST(Vivezave, NoPatternInTheWholeRunIsSaidOnce)
{
    // Progressive frames: a phase is only ever forced, and a fifth of the
    // frames is dropped; one warning at the end says so.
    auto o = clip(40, 0);
    o.mode = cartoon::Mode::progressive;
    const RunResult r = ivtc(clip_bytes(o));
    ASSERT_EQ(r.status, 0);
    const auto out_frames = static_cast<int>(r.out.size() / kFrameBytes);
    EXPECT_EQ(out_frames, 32);
    EXPECT_EQ(r.err, "[vivezave] Warning: No 3:2 pattern found in 40 frames, the input does not look telecined: " +
                         std::to_string(40 - out_frames) + " frames were dropped!\n");
    // Telecined input says nothing.
    EXPECT_EQ(ivtc(clip_bytes(clip(40, 0))).err, "");
}

TEST(Vivezave, SceneCutInTheMiddle)
{
    const auto o = clip(100, 0, 52);
    const RunResult r = ivtc(clip_bytes(o));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 80 * kFrameBytes);
    // Every output frame is a whole film frame of one scene or the other.
    for (int j = 0; j < 80; ++j) {
        const std::string out = frame_at(r.out, static_cast<std::size_t>(j));
        EXPECT_EQ(out.substr(0, kLumaBytes), film_bytes(o, j).substr(0, kLumaBytes)) << j;
    }
}

TEST(Vivezave, ShortInputs)
{
    // Fewer than five frames pass unchanged at the end of input.
    const auto three = clip(3, 0);
    const std::string in3 = clip_bytes(three);
    const RunResult plain = run_dulm({"-i", "420p:w=160,h=96", "-o", "420p"}, in3);
    EXPECT_TRUE(ivtc(in3).out == plain.out);

    // Seven frames: the phase is forced over all of them; one group and a
    // tail of two come out, six film frames in all.
    const auto seven = clip(7, 0);
    const RunResult r = ivtc(clip_bytes(seven));
    ASSERT_EQ(r.out.size(), 6 * kFrameBytes);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(frame_at(r.out, static_cast<std::size_t>(j)).substr(0, kLumaBytes),
                  film_bytes(seven, j).substr(0, kLumaBytes))
            << j;

    // Nothing at all.
    const RunResult empty = run_dulm({"-i", "420p:w=160,h=96", "-f", "vivezave", "-o", "null"}, "");
    EXPECT_EQ(empty.out, "WIDTH=160\nHEIGHT=96\nFPS=20\nFPS_DIV=1\nFRAMES=0\n");
}

TEST(Vivezave, NoCombingAnywhereDecidesAtTheTenthFrame)
{
    // Flat frames: every ill is 0, the first detection decides phase 0.
    const std::string flat(10 * kFrameBytes, char(90));
    const RunResult r = run_dulm({"-i", "420p:w=160,h=96", "-f", "vivezave:debug", "-o", "null"}, flat);
    EXPECT_EQ(r.out, "WIDTH=160\nHEIGHT=96\nFPS=20\nFPS_DIV=1\nFRAMES=8\n");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              "[vivezave] 000000(010): [005]: CINE FOUND: base_ill=0 ill[5]=0(0) cine=0 pre_cine=0\n");
}

TEST(Vivezave, UntelecinedNoiseFillsTheBufferFirst)
{
    // Frames of similar random combing: no peak stands out, so nothing is
    // decided until the buffer of 5 x depth frames is full.
    std::string noise;
    unsigned v = 1;
    for (std::size_t i = 0; i < 150 * kFrameBytes; ++i) {
        v = v * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(v >> 16));
    }
    const RunResult r = run_dulm({"-i", "420p:w=160,h=96", "-f", "vivezave:debug", "-o", "null"}, noise);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "[vivezave] 000000(150): Buffer is full (count=150)\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Vivezave, SetUpRules)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    const std::string fail = "[dulm_init] Error: Init failed on 'vivezave'!\n";
    const Case cases[] = {
        {{"-i", "420p:w=64,h=8", "-f", "vivezave:depth=1"}, "WIDTH=64\nHEIGHT=8\nFPS=20\nFPS_DIV=1\n", "", 0},
        {{"-i", "420p:w=64,h=8", "-f", "vivezave:depth=1,cine_depth=0"}, "",
         "[vivezave] Error: Depth too small: depth=1 < 2 !\n" + fail, 1},
        {{"-i", "420p:w=64,h=8", "-f", "vivezave:depth=0,cine_depth=0"}, "",
         "[vivezave] Error: Depth too small: depth=1 < 2 !\n" + fail, 1},
        {{"-i", "420p:w=64,h=8", "-f", "vivezave:depth=-7,cine_depth=-9"}, "",
         "[vivezave] Error: Depth too small: depth=-7 < 2 !\n" + fail, 1},
        {{"-i", "420p:w=64,h=8", "-f", "vivezave:depth=2147483647"}, "",
         "[vivezave] Error: Depth too large: depth=2147483647 > 429496729 !\n" + fail, 1},
        {{"-i", "420p:w=64,h=8", "-f", "vivezave:cine_depth=2147483647"}, "",
         "[vivezave] Error: Depth too large: depth=2147483648 > 429496729 !\n" + fail, 1},
        {{"-i", "420p:w=64,h=8,fps=24", "-f", "vivezave"}, "WIDTH=64\nHEIGHT=8\nFPS=96\nFPS_DIV=5\n", "", 0},
        {{"-i", "420p:w=64,h=8,fps=30000,fps_div=1001", "-f", "vivezave"},
         "WIDTH=64\nHEIGHT=8\nFPS=24000\nFPS_DIV=1001\n", "", 0},
        {{"-i", "420p:w=64,h=8,fps=2147483647", "-f", "vivezave"}, "",
         "[vivezave] Error: Frame rate 2147483647/1 times 4/5 does not fit 32-bit numbers!\n" + fail, 1},
        {{"-i", "420p:w=64,h=8,fps=1,fps_div=2147483647", "-f", "vivezave"}, "",
         "[vivezave] Error: Frame rate 1/2147483647 times 4/5 does not fit 32-bit numbers!\n" + fail, 1},
        {{"-i", "420p:w=64,h=8", "-f", "vivezave@1-10"}, "",
         "[dulm_init] Error: Module 'vivezave' changes FPS, so can't have ranges!\n" + fail, 1},
        {{"-i", "420p:w=64,h=8", "-f", "vivezave:field_order=2"}, "",
         "[vivezave] Error: Unknown field order: field_order=2 (allowed: -1, 0, 1)!\n" + fail, 1},
        {{"-i", "420p:w=64,h=8", "-f", "vivezave:dept=1"}, "",
         "[vivezave] Error: Unknown parameter: 'dept'\n  Did you mean depth?\n" + fail, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-t"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "null"});
        const RunResult r = run_dulm(args);
        EXPECT_EQ(r.out, c.out) << c.args[3];
        EXPECT_EQ(r.err, c.err) << c.args[3];
        EXPECT_EQ(r.status, c.status) << c.args[3];
    }
}

TEST(Vivezave, BufferLargerThanTheMachineIsRefusedAtSetUp)
{
    // 5 x 400000000 slots of 64 x 8 x 3 bytes can be sized but no machine's
    // memory holds them; the parameter that sized them is named, also in
    // test mode.
    const std::size_t bytes = (64 * 8 * 3 + sizeof(vivezave::CineFrame)) * std::size_t{2000000000} +
                              sizeof(vivezave::CineState);
    const std::string sizes = std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB of memory, more than this machine has (" +
                              std::to_string(modules::physical_memory_bytes() >> 20) + " MiB)!\n";
    const std::string fail = "[dulm_init] Error: Init failed on 'vivezave'!\n";
    const RunResult r = run_dulm({"-t", "-i", "420p:w=64,h=8", "-f", "vivezave:depth=400000000", "-o", "null"});
    EXPECT_EQ(r.err, "[vivezave] Error: depth=400000000 needs " + sizes + fail);
    EXPECT_EQ(r.status, 1);
    const RunResult cine =
        run_dulm({"-t", "-i", "420p:w=64,h=8", "-f", "vivezave:cine_depth=399999999", "-o", "null"});
    EXPECT_EQ(cine.err, "[vivezave] Error: cine_depth=399999999 needs " + sizes + fail);
    EXPECT_EQ(cine.status, 1);
}

TEST(Vivezave, FrameHeightChecks)
{
    register_test_modules();
    struct Case {
        int height;
        const char* message;
    };
    for (const Case c : {Case{3, "[vivezave] Error: Frame height too small: h=3 < 4 !\n"},
                         Case{5, "[vivezave] Error: Uneven frame height: h=5 !\n"}, Case{6, ""}}) {
        CapturedLog log;
        Module* m = dulm_create_filter("vivezave");
        ASSERT_NE(m, nullptr);
        m->width = 16;
        m->height = c.height;
        m->fps = 25;
        m->fps_div = 1;
        EXPECT_EQ(m->init(m), c.message[0] == '\0' ? 1 : 0) << c.height;
        EXPECT_EQ(log.text(), c.message);
        if (m->close != nullptr)
            m->close(m);
        free_module(m);
    }
}

TEST(Vivezave, ProgressiveWarningOnce)
{
    const auto o = clip(12, 0);
    const RunResult r = run_dulm({"-i", "420p:w=160,h=96,il=0", "-f", "vivezave", "-o", "null"}, clip_bytes(o));
    EXPECT_EQ(r.err, "[vivezave] Warning: Input frame marked as progressive, processing may be inaccurate!\n");
}

// -o probe: what a clip is and which filters restore it, on drawn
// animation made progressive, telecined and interlaced, either field first,
// clean and noisy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/probe/verdict.h"
#include "tests/support/run.h"
#include "tools/sample/cartoon.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr std::size_t kFrameBytes = kW * kH * 3 / 2;
constexpr std::size_t kLumaBytes = kW * kH;

cartoon::ClipOptions clip(cartoon::Mode mode, bool bottom_first, int noise)
{
    cartoon::ClipOptions o;
    o.width = kW;
    o.height = kH;
    o.frames = 60;
    o.mode = mode;
    o.bottom_first = bottom_first;
    o.noise = noise;
    return o;
}

std::string bytes_of(const cartoon::ClipOptions& o)
{
    std::string bytes;
    for (int i = 0; i < o.frames; ++i) {
        const cartoon::Frame f = cartoon::clip_frame(o, i);
        bytes.append(f.bytes.begin(), f.bytes.end());
    }
    return bytes;
}

const std::vector<std::string> kImport = {"-i", "420p:w=320,h=240,fps=30000,fps_div=1001"};

RunResult run(const std::vector<std::string>& chain, const std::string& input)
{
    std::vector<std::string> args = kImport;
    args.insert(args.end(), chain.begin(), chain.end());
    return run_dulm(args, input);
}

}  // namespace

TEST(ProbeVerdict, FramesAndClips)
{
    using probe::ClipStats;
    // Progressive motion, a telecined pair repaired by the top field over
    // the previous bottom one, interlaced bottom first, and a still frame.
    ClipStats s;
    probe::add_frame(s, 38, 145, 650, 620);
    EXPECT_EQ(s.progressive, 1);
    probe::add_frame(s, 38, 781, 145, 781);
    EXPECT_EQ(s.repairable, 1);
    EXPECT_EQ(s.top_first, 1);
    probe::add_frame(s, 38, 450, 850, 470);
    EXPECT_EQ(s.interlaced, 1);
    EXPECT_EQ(s.top_first, 1);
    probe::add_frame(s, 38, 300, 310, 305);
    EXPECT_EQ(s.moving(), 3);

    const auto verdict = [](std::int64_t progressive, std::int64_t repairable, std::int64_t interlaced,
                            std::int64_t top_first) {
        ClipStats c;
        c.progressive = progressive;
        c.repairable = repairable;
        c.interlaced = interlaced;
        c.top_first = top_first;
        const probe::Verdict v = probe::classify(c);
        return std::string(probe::scan_name(v.scan)) + " " + probe::order_name(v.order);
    };
    EXPECT_EQ(verdict(0, 0, 0, 0), "progressive none");
    EXPECT_EQ(verdict(58, 1, 0, 0), "progressive none");
    EXPECT_EQ(verdict(24, 24, 12, 36), "telecined tff");
    EXPECT_EQ(verdict(24, 24, 12, 0), "telecined bff");
    EXPECT_EQ(verdict(1, 0, 58, 58), "interlaced tff");
    EXPECT_EQ(verdict(1, 0, 58, 2), "interlaced bff");
    EXPECT_EQ(verdict(20, 12, 28, 40), "mixed tff");
}

TEST(Probe, TellsEveryKindOfClip)
{
    using cartoon::Mode;
    const struct {
        Mode mode;
        bool bottom_first;
        int noise;
        const char* lines;  // from SCAN on
    } clips[] = {
        {Mode::progressive, false, 0,
         "SCAN=progressive\nFIELD_ORDER=none\nNOISE=0\nMOVING=59\nREPAIRABLE=0\nINTERLACED=0\nSUGGEST=\n"},
        {Mode::progressive, false, 8,
         "SCAN=progressive\nFIELD_ORDER=none\nNOISE=12\nMOVING=59\nREPAIRABLE=0\nINTERLACED=0\n"
         "SUGGEST=-f dodavorad:tune,depth=3\n"},
        {Mode::telecine, false, 0,
         "SCAN=telecined\nFIELD_ORDER=tff\nNOISE=0\nMOVING=59\nREPAIRABLE=406\nINTERLACED=203\n"
         "SUGGEST=-f vivezave\n"},
        {Mode::telecine, false, 8,
         "SCAN=telecined\nFIELD_ORDER=tff\nNOISE=12\nMOVING=59\nREPAIRABLE=406\nINTERLACED=203\n"
         "SUGGEST=-f vivezave -f dodavorad:tune,depth=3\n"},
        {Mode::telecine, true, 0,
         "SCAN=telecined\nFIELD_ORDER=bff\nNOISE=0\nMOVING=59\nREPAIRABLE=406\nINTERLACED=203\n"
         "SUGGEST=-f vivezave:field_order=1\n"},
        {Mode::telecine, true, 8,
         "SCAN=telecined\nFIELD_ORDER=bff\nNOISE=12\nMOVING=59\nREPAIRABLE=406\nINTERLACED=203\n"
         "SUGGEST=-f vivezave:field_order=1 -f dodavorad:tune,depth=3\n"},
        {Mode::interlaced, false, 0,
         "SCAN=interlaced\nFIELD_ORDER=tff\nNOISE=0\nMOVING=58\nREPAIRABLE=0\nINTERLACED=1000\n"
         "SUGGEST=-f rodizirer:mode=4\n"},
        {Mode::interlaced, false, 8,
         "SCAN=interlaced\nFIELD_ORDER=tff\nNOISE=12\nMOVING=58\nREPAIRABLE=0\nINTERLACED=1000\n"
         "SUGGEST=-f rodizirer:mode=4 -f dodavorad:tune,depth=3\n"},
        {Mode::interlaced, true, 0,
         "SCAN=interlaced\nFIELD_ORDER=bff\nNOISE=0\nMOVING=58\nREPAIRABLE=0\nINTERLACED=1000\n"
         "SUGGEST=-f rodizirer:mode=4,field_order=1\n"},
        {Mode::interlaced, true, 8,
         "SCAN=interlaced\nFIELD_ORDER=bff\nNOISE=12\nMOVING=58\nREPAIRABLE=0\nINTERLACED=1000\n"
         "SUGGEST=-f rodizirer:mode=4,field_order=1 -f dodavorad:tune,depth=3\n"},
    };
    for (const auto& c : clips) {
        const RunResult r = run({"-o", "probe"}, bytes_of(clip(c.mode, c.bottom_first, c.noise)));
        // The tuned denoiser's lines: nothing on clean clips, the noise
        // dulm-sample adds (up to 8 levels either way) on noisy ones.
        std::string out = r.out;
        const std::size_t sigma_at = out.find("SIGMA=");
        const std::size_t moving_at = out.find("MOVING=");
        ASSERT_NE(sigma_at, std::string::npos);
        ASSERT_NE(moving_at, std::string::npos);
        const std::string tuned = out.substr(sigma_at, moving_at - sigma_at);
        out.erase(sigma_at, moving_at - sigma_at);
        if (c.noise == 0) {
            EXPECT_EQ(tuned, "SIGMA=0.00\nTUNED=level=0,level_c=0,depth=0\n");
        } else {
            const double sigma = std::stod(tuned.substr(6));
            EXPECT_GT(sigma, 3.0) << tuned;
            EXPECT_LT(sigma, 7.0) << tuned;
            EXPECT_NE(tuned.find("TUNED=level="), std::string::npos);
            EXPECT_EQ(tuned.find("TUNED=level=0,"), std::string::npos) << tuned;
        }
        EXPECT_EQ(out, std::string("WIDTH=320\nHEIGHT=240\nFPS=30000\nFPS_DIV=1001\nFRAMES=60\n") + c.lines);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Probe, TheSuggestedChainRestoresTheClip)
{
    // Telecined, either field first: the film frames come back.
    for (const bool bottom_first : {false, true}) {
        const auto o = clip(cartoon::Mode::telecine, bottom_first, 0);
        const std::string filter = bottom_first ? "vivezave:field_order=1" : "vivezave";
        const RunResult r = run({"-f", filter, "-o", "420p"}, bytes_of(o));
        ASSERT_EQ(r.out.size(), 48 * kFrameBytes);
        for (int j = 0; j < 48; ++j) {
            const cartoon::Frame film = cartoon::film_frame(o, j);
            ASSERT_EQ(r.out.substr(j * kFrameBytes, kLumaBytes),
                      std::string(film.bytes.begin(), film.bytes.begin() + kLumaBytes))
                << (bottom_first ? "bottom first, frame " : "top first, frame ") << j;
        }
    }
    // Interlaced, either field first: no combing is left where things move,
    // so the probe finds the result progressive.
    for (const bool bottom_first : {false, true}) {
        const RunResult r = run({"-f", "rodizirer", "-o", "420p:il=0"},
                                bytes_of(clip(cartoon::Mode::interlaced, bottom_first, 0)));
        const RunResult again = run_dulm({"-i", "420p:w=320,h=240,il=0", "-o", "probe"}, r.out);
        EXPECT_NE(again.out.find("SCAN=progressive\n"), std::string::npos) << again.out;
    }
    // Probing takes no parameters.
    const RunResult bad = run_dulm({"-t", "-i", "420p:w=320,h=240", "-o", "probe:x=1"});
    EXPECT_EQ(bad.status, 1);
}

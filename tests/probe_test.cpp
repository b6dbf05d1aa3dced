// -o probe: what a clip is and which filters restore it, on drawn
// animation made progressive, telecined and interlaced, either field first,
// clean and noisy.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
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

namespace {

// The report's NAME=value lines.
std::map<std::string, std::string> report_lines(const std::string& out)
{
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            lines[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return lines;
}

// A count of the report within lo ... hi.
::testing::AssertionResult within(const std::map<std::string, std::string>& lines, const std::string& name, int lo,
                                  int hi)
{
    const auto at = lines.find(name);
    if (at == lines.end())
        return ::testing::AssertionFailure() << "no " << name << " line";
    const int value = std::stoi(at->second);
    if (value < lo || value > hi)
        return ::testing::AssertionFailure() << name << "=" << value << ", not within " << lo << " ... " << hi;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Probe, TellsEveryKindOfClip)
{
    // The verdicts and the suggestion exactly; the counts behind them within
    // the bounds that tell the kinds apart. A 3:2 pattern combs two frames
    // in five in themselves, each repaired by a neighbour's field, and one
    // of them combs like interlaced video; an interlaced clip combs in every
    // moving frame.
    using cartoon::Mode;
    struct Counts {
        int repairable_lo, repairable_hi, interlaced_lo, interlaced_hi;
    };
    constexpr Counts kProgressive = {0, 50, 0, 50};
    constexpr Counts kTelecined = {350, 450, 150, 250};
    constexpr Counts kInterlaced = {0, 50, 950, 1000};
    const struct {
        Mode mode;
        bool bottom_first;
        const char* scan;
        const char* field_order;
        Counts counts;
        const char* suggest;  // for the clean clip; noisy ones add the denoiser
    } clips[] = {
        {Mode::progressive, false, "progressive", "none", kProgressive, ""},
        {Mode::telecine, false, "telecined", "tff", kTelecined, "-f vivezave"},
        {Mode::telecine, true, "telecined", "bff", kTelecined, "-f vivezave:field_order=1"},
        {Mode::interlaced, false, "interlaced", "tff", kInterlaced, "-f rodizirer:mode=4"},
        {Mode::interlaced, true, "interlaced", "bff", kInterlaced, "-f rodizirer:mode=4,field_order=1"},
    };
    for (const auto& c : clips) {
        for (const int noise : {0, 8}) {
            const RunResult r = run({"-o", "probe"}, bytes_of(clip(c.mode, c.bottom_first, noise)));
            const auto lines = report_lines(r.out);
            const std::string where = std::string(c.scan) + " " + c.field_order + " noise " + std::to_string(noise);
            EXPECT_EQ(r.out.substr(0, r.out.find("SCAN=")),
                      "WIDTH=320\nHEIGHT=240\nFPS=30000\nFPS_DIV=1001\nFRAMES=60\n")
                << where;
            EXPECT_EQ(lines.at("SCAN"), c.scan) << where;
            EXPECT_EQ(lines.at("FIELD_ORDER"), c.field_order) << where;
            // Every frame but the first moves (interlaced: one more
            // frame's weaves find it still).
            EXPECT_TRUE(within(lines, "MOVING", 55, 59)) << where;
            EXPECT_TRUE(within(lines, "REPAIRABLE", c.counts.repairable_lo, c.counts.repairable_hi)) << where;
            EXPECT_TRUE(within(lines, "INTERLACED", c.counts.interlaced_lo, c.counts.interlaced_hi)) << where;
            if (noise == 0) {
                // A clean clip: no noise, and the tuned denoiser has
                // nothing to do.
                EXPECT_EQ(lines.at("NOISE"), "0") << where;
                EXPECT_EQ(lines.at("SIGMA"), "0.00") << where;
                EXPECT_EQ(lines.at("TUNED"), "level=0,level_c=0,depth=0") << where;
                EXPECT_EQ(lines.at("SUGGEST"), c.suggest) << where;
            } else {
                // dulm-sample's noise of up to 8 levels either way: a
                // standard deviation between 3 and 7 and a level that calls
                // for the denoiser, in its tune mode.
                EXPECT_TRUE(within(lines, "NOISE", 3, 20)) << where;
                const double sigma = std::stod(lines.at("SIGMA"));
                EXPECT_GT(sigma, 3.0) << where;
                EXPECT_LT(sigma, 7.0) << where;
                EXPECT_EQ(lines.at("TUNED").find("level=0,"), std::string::npos) << where;
                const std::string denoise = "-f dodavorad:tune,depth=3";
                EXPECT_EQ(lines.at("SUGGEST"), c.suggest[0] == '\0' ? denoise : std::string(c.suggest) + " " + denoise)
                    << where;
            }
            EXPECT_EQ(r.err, "") << where;
            EXPECT_EQ(r.status, 0) << where;
        }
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

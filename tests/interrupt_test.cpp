// Ctrl-C and kill in the middle of a stream, sent to the built dulm while
// its standard input is still open: the first signal ends the input, the
// chain flushes, the output is whole and the status says the signal; a
// second one ends dulm at once.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/running.h"
#include "tools/sample/cartoon.h"

namespace {

constexpr int kW = 160;
constexpr int kH = 96;
constexpr std::size_t kFrameBytes = kW * kH * 3 / 2;

std::string telecined(int frames)
{
    cartoon::ClipOptions o;
    o.width = kW;
    o.height = kH;
    o.frames = frames;
    o.mode = cartoon::Mode::telecine;
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
        const cartoon::Frame f = cartoon::clip_frame(o, i);
        bytes.append(f.bytes.begin(), f.bytes.end());
    }
    return bytes;
}

const std::string kImport = "420p:w=160,h=96,fps=30000,fps_div=1001";

}  // namespace

TEST(Interrupt, FirstSignalEndsTheInputAndTheChainFlushes)
{
    // vivezave holds frames until the input ends; 20 frames read, then the
    // signal: what an uninterrupted run of those 20 frames writes.
    const std::string frames = telecined(20);
    struct Case {
        int signal;
        std::vector<std::string> args;
        std::string name;
    };
    const Case cases[] = {
        {SIGINT, {"-i", kImport, "-f", "vivezave", "-o", "420p"}, "SIGINT"},
        {SIGTERM, {"-i", kImport, "-f", "vivezave", "-f", "dodavorad", "-o", "y4m"}, "SIGTERM"},
    };
    for (const Case& c : cases) {
        const RunResult whole = run_dulm(c.args, frames);
        ASSERT_EQ(whole.status, 0) << whole.err;
        RunningDulm dulm(c.args, true);
        ASSERT_TRUE(dulm.write(frames));
        ASSERT_TRUE(dulm.wait_until_read()) << c.name;
        dulm.signal(c.signal);
        const RunResult r = dulm.finish();
        EXPECT_EQ(r.status, 128 + c.signal) << c.name;
        EXPECT_TRUE(r.out == whole.out) << c.name << ": " << r.out.size() << " bytes, " << whole.out.size()
                                        << " expected";
        EXPECT_EQ(r.err, "[dulm] Warning: Interrupted by " + c.name +
                             ": the input was ended after 20 frames and the chain flushed (16 frames out).\n");
    }
}

TEST(Interrupt, SecondSignalEndsAtOnce)
{
    // Nothing reads the output: once dulm has read its third frame, it
    // waits to write it to a pipe (64 KiB) holding two frames. The first
    // signal ends the input (dulm lets go of it) but the frame being
    // written still waits; the second ends dulm there.
    RunningDulm dulm({"-i", kImport, "-o", "420p"}, false);
    ASSERT_TRUE(dulm.write(telecined(4)));
    ASSERT_TRUE(dulm.wait_until_read(kFrameBytes));
    dulm.signal(SIGINT);
    ASSERT_TRUE(dulm.wait_until_input_dropped());
    dulm.signal(SIGINT);
    const RunResult r = dulm.finish();
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_EQ(r.err, "");
    EXPECT_LT(r.out.size(), 4 * kFrameBytes);
}

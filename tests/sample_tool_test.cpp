// The sample-clip tool as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace {

// Runs the sample tool binary named by DULM_SAMPLE_BINARY with these arguments and returns its
// standard output, error text and exit status.
RunResult sample(const std::vector<std::string>& args)
{
    return run_program(DULM_SAMPLE_BINARY, args);
}

}  // namespace

TEST(SampleTool, HelpAndErrors)
{
    RunResult r = sample({"--help"});
    EXPECT_EQ(r.status, 0);
    // Only the first 50 characters, the title line, are compared, so the rest of the help text
    // does not affect this test.
    EXPECT_EQ(r.out.substr(0, 50), "dulm-sample 0.1 - synthetic cartoon video for dulm");

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each bad argument must fail with exactly one error line, status 1 and nothing on standard
    // output; the rate case shows that the divisor after the slash is checked on its own, and the
    // telecine and noise cases use the "--name=value" form.
    const Case cases[] = {
        {{"--bogus"}, "[dulm-sample] Error: Invalid option: '--bogus' (see --help)!\n"},
        {{"--size", "33x32"}, "[dulm-sample] Error: Frame size must be even: 33x32!\n"},
        {{"--size", "32x30"}, "[dulm-sample] Error: Frame height must be a multiple of 4 (interlaced chroma): 30!\n"},
        {{"--size", "8x32"}, "[dulm-sample] Error: Bad value for --size: '8' (expected 16 ... 16384)!\n"},
        {{"--frames"}, "[dulm-sample] Error: Missing value for --frames!\n"},
        {{"--telecine=5"}, "[dulm-sample] Error: Bad value for --telecine: '5' (expected 0 ... 4)!\n"},
        {{"--rate", "30000/0"}, "[dulm-sample] Error: Bad value for --rate: '0' (expected 1 ... 1000000)!\n"},
        {{"--noise=x"}, "[dulm-sample] Error: Bad value for --noise: 'x' (expected 0 ... 64)!\n"},
    };
    for (const auto& c : cases) {
        r = sample(c.args);
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
    }
}

TEST(SampleTool, DeterministicClips)
{
    // Both spellings of the options, separate word and "=value", must give the same bytes for the
    // same seed; 7 frames of 64x32 4:2:0 are 7 * 3072 = 21504 bytes.
    const RunResult a = sample({"--size", "64x32", "--frames", "7", "--telecine=2", "--noise", "5", "--seed", "3"});
    const RunResult b = sample({"--size=64x32", "--frames=7", "--telecine=2", "--noise=5", "--seed=3"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out.size(), 7u * 64 * 32 * 3 / 2);
    EXPECT_TRUE(a.out == b.out);
    // Leaving out the seed changes the clip, so the seed really feeds the generator.
    EXPECT_FALSE(a.out == sample({"--size", "64x32", "--frames", "7", "--telecine=2", "--noise", "5"}).out);
    EXPECT_EQ(sample({"--frames", "0"}).out, "");
}

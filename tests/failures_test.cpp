// Failures a script must see: each run ends with an error line on standard
// error and exit status 1, never with silence and status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

// n grey frames of 64x48, and half a frame more when `partial`.
std::string frames(int n, bool partial = false)
{
    const std::size_t frame = 64 * 48 * 3 / 2;
    return std::string(frame * static_cast<std::size_t>(n) + (partial ? frame / 2 : 0), '\x80');
}

struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string stdin_path;   // empty: the frames below
    std::string stdout_path;  // empty: captured
    std::string err;
};

TEST(Failures, ReportedWithAnErrorAndStatusOne)
{
    const std::vector<std::string> null_run = {"-i", "420p:w=64,h=48", "-o", "null"};
    const std::vector<std::string> raw_run = {"-i", "420p:w=64,h=48", "-o", "420p"};
    const Case cases[] = {
        {"parameters to a full disk", null_run, "", "/dev/full",
         "[null] Error: Can't write the WIDTH line: No space left on device!\n"
         "[dulm_init] Error: Init failed on 'null'!\n"},
        {"parameters to a closed standard output", null_run, "", kClosedStream,
         "[null] Error: Can't write the WIDTH line: Bad file descriptor!\n"
         "[dulm_init] Error: Init failed on 'null'!\n"},
        {"help to a full disk", {"-h"}, "", "/dev/full",
         "[dulm] Error: Can't write the help text to standard output: No space left on device!\n"},
        {"full help to a full disk", {"--full-help"}, "", "/dev/full",
         "[dulm] Error: Can't write the help text to standard output: No space left on device!\n"},
        {"a log on a full disk", {"-l", "/dev/full", "-i", "420p:w=64,h=48", "-o", "420p"}, "", "",
         "[dulm] Error: Can't write log file '/dev/full': No space left on device!\n"},
        {"a folder as standard input", raw_run, "/", "", "[420p] Error: Frame 1 - read failed: Is a directory!\n"},
        {"a closed standard input", raw_run, kClosedStream, "",
         "[420p] Error: Frame 1 - read failed: Bad file descriptor!\n"},
    };
    for (const Case& c : cases) {
        // Two whole frames and half of one, so that the log gets a warning.
        const RunResult r = run_dulm(c.args, frames(2, true), c.stdout_path, {}, c.stdin_path);
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
        if (!c.stdin_path.empty()) {
            EXPECT_EQ(r.out, "") << c.what;
        }
    }
}

TEST(Failures, TheFramesBeforeTheLastCountWhenTheEndComes)
{
    // The frame count comes at the very end; once it is written, the run
    // succeeds. A real end of input is an end, not a read error.
    const RunResult r = run_dulm({"-i", "420p:w=64,h=48", "-o", "null"}, frames(3));
    EXPECT_EQ(r.out, "WIDTH=64\nHEIGHT=48\nFPS=25\nFPS_DIV=1\nFRAMES=3\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace

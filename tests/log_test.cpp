/*
 * Tests the logging functions and host allocation. Without a log file, errors, warnings and
 * messages go to stderr and prints go to stdout. With a log file, all four go to the file and only
 * errors also go to stderr. Setting a new log truncates it, and later messages go only to the new
 * file. A log that can't be created reports an error and returns 0. Running out of memory prints a
 * message and exits with code 1.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/host.h"
#include "core/log.h"
#include "tests/support/capture.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

TEST(Log, WithoutLogFile)
{
    CaptureStderr();
    CaptureStdout();
    log_error("[%s] Error: e%d\n", "t", 1);
    log_warning("w\n");
    log_message("m\n");
    log_print("p\n");
    // Flushed so that buffered stdout output is in the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(GetCapturedStderr(), "[t] Error: e1\nw\nm\n");
    EXPECT_EQ(GetCapturedStdout(), "p\n");
}

TEST(Log, WithLogFileErrorsGoToBoth)
{
    CaptureStderr();
    CaptureStdout();
    std::string logged;
    {
        CapturedLog log;
        log_error("e\n");
        log_warning("w\n");
        log_message("m %d\n", 2);
        log_print("p\n");
        logged = log.text();
    }
    std::fflush(stdout);
    EXPECT_EQ(logged, "e\nw\nm 2\np\n");
    EXPECT_EQ(GetCapturedStderr(), "e\n");
    // While a log file is set, even log_print writes nothing to stdout.
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(Log, SecondLogFileReplacesTheFirst)
{
    const std::string first = temp_path("first.log");
    const std::string second = temp_path("second.log");
    // This content must be gone afterwards, so setting the log truncates an existing file.
    write_file(first, "old content that is truncated");
    ASSERT_EQ(dulm_set_log(first.c_str()), 1);
    log_message("one\n");
    ASSERT_EQ(dulm_set_log(second.c_str()), 1);
    log_message("two\n");
    // Clearing the log ends writing to the second file before both are read back.
    dulm_set_log(nullptr);
    EXPECT_EQ(read_file(first), "one\n");
    EXPECT_EQ(read_file(second), "two\n");
}

TEST(Log, UncreatableLogFile)
{
    CaptureStderr();
    EXPECT_EQ(dulm_set_log("/nonexistent-dir/x.log"), 0);
    EXPECT_EQ(GetCapturedStderr(), "[dulm_set_log] Error: Can't create log file '/nonexistent-dir/x.log'!\n");
}

TEST(LogDeathTest, OutOfMemoryReportsAndExits)
{
    // No allocation of SIZE_MAX / 2 bytes can succeed; the caller's tag appears in brackets, and
    // with a null tag the brackets are left out.
    EXPECT_EXIT(host_alloc(SIZE_MAX / 2, "dulm_run"), testing::ExitedWithCode(1), "\n\\[dulm_run\\] Out of memory!\n$");
    EXPECT_EXIT(report_out_of_memory(nullptr), testing::ExitedWithCode(1), "\nOut of memory!\n$");
}

TEST(Host, AllocIsZeroFilled)
{
    auto* p = static_cast<unsigned char*>(host_alloc(100, "t"));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0);
    host_free(p);
    // Freeing null is accepted.
    host_free(nullptr);
}

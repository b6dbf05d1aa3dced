/*
 * Routes every message of the program. Errors always go to standard error and are also written to
 * an open log file; warnings and messages go to the log file or else to standard error; printed
 * help text goes to the log file or else to standard output. A progress line redrawn in place on
 * standard error is ended before any other message is written there. The first failed write to the
 * log and to standard output is remembered, and is reported later when the log is closed or when
 * the printed text is checked.
 */
#include "core/log.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

std::FILE* log_file = nullptr;
// A progress line is drawn and not yet ended (read by a signal handler).
volatile std::sig_atomic_t progress_open = 0;

// Standard error is about to take a message.
void before_message_on_stderr()
{
    if (progress_open != 0)
        end_progress_line();
}
// The log file's name, kept for the report of a failed write: the driver
// blanks the command line's copy once the file is open.
std::string log_name;

// The first failed write to the log file and to standard output (an errno
// value; 0 while none failed). Standard error has nowhere to report to.
int log_failure = 0;
int print_failure = 0;

// Only the first failure is kept; when errno was left at 0 it is recorded as EIO so that the
// stored value stays non-zero.
void note_failure(int& first, bool failed)
{
    if (failed && first == 0)
        first = errno != 0 ? errno : EIO;
}

void write_to_log(const char* format, std::va_list args) DULM_PRINTF(1, 0);
void write_to_log(const char* format, std::va_list args)
{
    // Flushing after each message makes a failed write show up at once, and keeps the log complete
    // up to a crash.
    const bool written = std::vfprintf(log_file, format, args) >= 0;
    note_failure(log_failure, !written || std::fflush(log_file) != 0);
}

// Log file when open, else `fallback`.
void route(std::FILE* fallback, const char* format, std::va_list args) DULM_PRINTF(2, 0);
void route(std::FILE* fallback, const char* format, std::va_list args)
{
    if (log_file != nullptr) {
        write_to_log(format, args);
        return;
    }
    // Only standard error carries the progress line, and only standard output has its failures
    // tracked.
    if (fallback == stderr)
        before_message_on_stderr();
    const bool written = std::vfprintf(fallback, format, args) >= 0;
    if (fallback == stdout)
        note_failure(print_failure, !written);
}

}  // namespace

// The argument list is started separately for each target, because a va_list can't be reused once
// vfprintf has consumed it.
void log_error(const char* format, ...)
{
    std::va_list args;
    if (log_file != nullptr) {
        va_start(args, format);
        write_to_log(format, args);
        va_end(args);
    }
    before_message_on_stderr();
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void log_warning(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    route(stderr, format, args);
    va_end(args);
}

void log_message(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    route(stderr, format, args);
    va_end(args);
}

void log_vmessage(const char* format, std::va_list args)
{
    route(stderr, format, args);
}

void log_print(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    route(stdout, format, args);
    va_end(args);
}

void log_vprint(const char* format, std::va_list args)
{
    route(stdout, format, args);
}

void log_progress(const char* text)
{
    // The carriage return moves back to the start of the line so that each redraw overwrites the
    // last.
    std::fputc('\r', stderr);
    std::fputs(text, stderr);
    std::fflush(stderr);
    progress_open = 1;
}

void end_progress_line()
{
    if (progress_open == 0)
        return;
    progress_open = 0;
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void end_progress_line_at_signal()
{
    if (progress_open == 0)
        return;
    progress_open = 0;
    // The handler writes with write() instead of stdio, because stdio calls are not
    // async-signal-safe.
    const ssize_t written = write(STDERR_FILENO, "\n", 1);
    static_cast<void>(written);
}

int dulm_set_log(const char* name)
{
    if (log_file != nullptr) {
        std::fclose(log_file);
        log_file = nullptr;
    }
    // A new log starts with no failure recorded, so any report refers only to this file.
    log_failure = 0;
    log_name = name != nullptr ? name : "";
    if (name == nullptr)
        return 1;
    std::FILE* file = std::fopen(name, "w");
    if (file == nullptr) {
        log_error("[dulm_set_log] Error: Can't create log file '%s'!\n", name);
        return 0;
    }
    log_file = file;
    return 1;
}

int dulm_close_log()
{
    if (log_file != nullptr) {
        note_failure(log_failure, std::fclose(log_file) != 0);
        log_file = nullptr;
    }
    if (log_failure == 0)
        return 1;
    before_message_on_stderr();
    std::fprintf(stderr, "[%s] Error: Can't write log file '%s': %s!\n", "dulm", log_name.c_str(),
                 std::strerror(log_failure));
    log_failure = 0;
    return 0;
}

int dulm_check_printed()
{
    // ferror also catches writes to standard output that failed before this flush.
    note_failure(print_failure, std::fflush(stdout) != 0 || std::ferror(stdout) != 0);
    if (print_failure == 0)
        return 1;
    log_error("[%s] Error: Can't write the help text to standard output: %s!\n", "dulm",
              std::strerror(print_failure));
    print_failure = 0;
    return 0;
}

namespace {

void write_oom_report(std::FILE* stream, const char* tag)
{
    // The leading line end makes the report start on its own line even in the middle of a progress
    // line or a half-written message.
    std::fputc('\n', stream);
    if (tag != nullptr) {
        std::fputc('[', stream);
        std::fputs(tag, stream);
        std::fputs("] ", stream);
    }
    std::fputs("Out of memory!\n", stream);
}

}  // namespace

void report_out_of_memory(const char* tag)
{
    before_message_on_stderr();
    write_oom_report(stderr, tag);
    if (log_file != nullptr) {
        write_oom_report(log_file, tag);
        // Closing flushes the report into the log file before exit.
        std::fclose(log_file);
        log_file = nullptr;
    }
    std::exit(1);
}

// Message routing: errors to standard error (and the log file), warnings and
// messages to the log file or else standard error, help text to the log file
// or else standard output.
#pragma once

#include <cstdarg>

#include "core/module.h"

void log_error(const char* format, ...) DULM_PRINTF(1, 2);
void log_warning(const char* format, ...) DULM_PRINTF(1, 2);
void log_message(const char* format, ...) DULM_PRINTF(1, 2);
void log_vmessage(const char* format, std::va_list args) DULM_PRINTF(1, 0);
void log_print(const char* format, ...) DULM_PRINTF(1, 2);
void log_vprint(const char* format, std::va_list args) DULM_PRINTF(1, 0);

// The progress line: one line of standard error redrawn in place. Any other
// message written to standard error first ends it, so that none lands in
// the middle of it.
void log_progress(const char* text);
// Ends the progress line (when one is drawn) with a line end.
void end_progress_line();
// The same, from a signal handler.
void end_progress_line_at_signal();

// Closes any open log file, then creates `name` (none: just close).
// Returns 0 after reporting when the file can't be created.
int dulm_set_log(const char* name);

// Closes the log file; returns 0 after reporting on standard error when a
// write to it failed (a full disk, for example), so the log is incomplete.
int dulm_close_log();

// Flushes standard output; returns 0 after reporting when the help or usage
// text written to it could not all be written.
int dulm_check_printed();

// Reports exhausted memory on standard error and the log file, closes the
// log file and ends the process with status 1.
[[noreturn]] void report_out_of_memory(const char* tag);

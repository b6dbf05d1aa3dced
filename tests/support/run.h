// Runs the built dulm binary as a user would: arguments, bytes on standard
// input, and what comes back on standard output, standard error and status.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    std::string out;
    std::string err;
    int status;
};

// Stands for a closed descriptor where a stream's path is given.
inline const std::string kClosedStream = "<closed>";

// `stdout_path`: when given, standard output goes to that file instead of
// being captured (for example /dev/full), or is closed (kClosedStream).
// `cwd`: when given, the program runs in that folder.
// `stdin_path`: when given, standard input is that file (a folder, say) or
// closed (kClosedStream), and `input` is not used.
RunResult run_dulm(const std::vector<std::string>& args, const std::string& input = {},
                   const std::string& stdout_path = {}, const std::string& cwd = {},
                   const std::string& stdin_path = {});

// Runs any program the same way.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = {}, const std::string& stdout_path = {},
                      const std::string& cwd = {}, const std::string& stdin_path = {});

// The words that start `program` with `args`: through the cross build's
// emulator when `emulated`.
std::vector<std::string> command_line(const std::string& program, const std::vector<std::string>& args,
                                      bool emulated = true);

// Runs a program of the machine the tests run on (never through a cross
// build's emulator).
RunResult run_host_program(const std::string& program, const std::vector<std::string>& args);

// A fresh empty folder under the temporary directory.
std::string make_temp_dir();

// Standard error without the warning lines a sanitizer build adds when an
// allocation fails ("==pid==WARNING: ...").
std::string without_sanitizer_lines(const std::string& err);

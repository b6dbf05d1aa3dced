/*
 * Starts programs as child processes whose standard input, output and error are files, waits for
 * them, and returns their output, error text and status. Everything goes through run. run_program
 * and run_dulm start the program through the cross build's emulator, while run_host_program starts
 * it directly. Temporary files come from temp_path and are removed once read; paths the caller
 * gave are left alone.
 */
#include "tests/support/run.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/capture.h"

std::string make_temp_dir()
{
    std::string path = temp_path("dir-XXXXXX");
    // mkdtemp fills in the XXXXXX inside the string's own buffer; an empty result means failure.
    if (mkdtemp(path.data()) == nullptr)
        return {};
    return path;
}

namespace {

// The words of DULM_TEST_EMULATOR (empty in a native build), split at spaces.
std::vector<std::string> emulator_words()
{
    std::vector<std::string> words;
    std::string word;
    // The trailing space flushes the last word; repeated spaces give no empty words.
    for (const char c : std::string(DULM_TEST_EMULATOR) + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

}  // namespace

std::vector<std::string> command_line(const std::string& program, const std::vector<std::string>& args, bool emulated)
{
    // A cross build runs its programs through the emulator.
    std::vector<std::string> words = emulated ? emulator_words() : std::vector<std::string>{};
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

namespace {

RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
              const std::string& stdout_path, const std::string& cwd, const std::string& stdin_path, bool emulated)
{
    // Input goes to a temporary file before the fork, so the child reads a plain file and the
    // parent never has to feed a pipe.
    const std::string in_path = stdin_path.empty() ? temp_path("stdin") : stdin_path;
    const std::string out_path = stdout_path.empty() ? temp_path("stdout") : stdout_path;
    const std::string err_path = temp_path("stderr");
    if (stdin_path.empty())
        write_file(in_path, input);

    const pid_t pid = fork();
    if (pid == 0) {
        // Error output is redirected first. Every failing step in the child exits with 127, the
        // status of a command that cannot be found.
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || dup2(err, 2) < 0)
            _exit(127);
        // Standard input and output are a file, or closed.
        const auto attach = [](const std::string& path, int fd, int flags) {
            if (path == kClosedStream)
                return close(fd) == 0 || errno == EBADF;
            const int opened = open(path.c_str(), flags, 0644);
            return opened >= 0 && dup2(opened, fd) >= 0;
        };
        if (!attach(in_path, 0, O_RDONLY) || !attach(out_path, 1, O_WRONLY | O_CREAT | O_TRUNC))
            _exit(127);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(127);
        std::vector<std::string> words = command_line(program, args, emulated);
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // execvp returns only on failure; _exit then ends the child without running the parent's
        // exit handlers.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    RunResult result;
    // A child ended by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // When the caller named the output file, it reads the file itself and out stays empty.
    if (stdout_path.empty()) {
        result.out = read_file(out_path);
        unlink(out_path.c_str());
    }
    result.err = read_file(err_path);
    if (stdin_path.empty())
        unlink(in_path.c_str());
    unlink(err_path.c_str());
    return result;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                      const std::string& stdout_path, const std::string& cwd, const std::string& stdin_path)
{
    return run(program, args, input, stdout_path, cwd, stdin_path, true);
}

RunResult run_host_program(const std::string& program, const std::vector<std::string>& args)
{
    return run(program, args, {}, {}, {}, {}, false);
}

RunResult run_dulm(const std::vector<std::string>& args, const std::string& input, const std::string& stdout_path,
                   const std::string& cwd, const std::string& stdin_path)
{
    return run_program(DULM_BINARY, args, input, stdout_path, cwd, stdin_path);
}

// Drops each line that begins with "==" and keeps the others with their newlines; a last line with
// no newline is kept as well.
std::string without_sanitizer_lines(const std::string& err)
{
    std::string kept;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(start, 2, "==") != 0)
            kept += err.substr(start, end - start);
        start = end;
    }
    return kept;
}

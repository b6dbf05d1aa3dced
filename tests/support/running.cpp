/*
 * Keeps dulm running as a child process, with pipes to its standard input and output and its error
 * output in a temporary file. The test writes input, then waits until the pipe's unread byte count
 * drops or until dulm drops its input, and can send signals. finish collects the status and
 * output; the destructor kills the child first if finish was not called. Output is either read by
 * a thread as it arrives or read from the pipe once dulm has ended.
 */
#include "tests/support/running.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "tests/support/capture.h"

namespace {

// How long a wait may take, even under an emulator.
constexpr auto kPatience = std::chrono::seconds(60);

void pause_briefly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

RunningDulm::RunningDulm(const std::vector<std::string>& args, bool drain_output) : err_path_(temp_path("stderr"))
{
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return;
    // A write to a pipe dulm has closed fails instead of ending the test.
    std::signal(SIGPIPE, SIG_IGN);
    // The command words are built before the fork, so the child only redirects and calls exec.
    std::vector<std::string> words = command_line(DULM_BINARY, args);
    pid_ = fork();
    if (pid_ == 0) {
        const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || dup2(err, 2) < 0 || dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0)
            _exit(127);
        // Once every pipe end is closed in the child, dulm sees end of input when the test closes
        // its writing end.
        for (const int fd : {in[0], in[1], out[0], out[1]})
            close(fd);
        // An ignored disposition survives exec, so dulm would get EPIPE errors instead of the
        // default signal.
        std::signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Without closing out[1] here, reads from the output pipe would never see end of file.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (drain_output) {
        // Reads until end of file or an error; out_ is written only by this thread until finish
        // joins it.
        drain_ = std::thread([this] {
            char buffer[65536];
            for (;;) {
                const ssize_t n = read(output_, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                out_.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
}

RunningDulm::~RunningDulm()
{
    if (pid_ > 0) {
        // Killed first so that finish never waits for a dulm that does not end; finish also reaps
        // it and joins the thread.
        kill(pid_, SIGKILL);
        finish();
    }
    unlink(err_path_.c_str());
}

bool RunningDulm::write(const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A dulm that stopped reading fails the test instead of holding it.
        pollfd p{input_, POLLOUT, 0};
        // Waits up to a minute for room in the pipe, then writes at most 4096 bytes at a time.
        if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) != 1)
            return false;
        const ssize_t n = ::write(input_, bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 4096));
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool RunningDulm::wait_until_read(int left_unread)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // left starts above the target so the loop runs; FIONREAD on the writing end reports the bytes
    // still unread, and the loop checks again every 5 ms.
    for (int left = left_unread + 1; left > left_unread; pause_briefly()) {
        if (ioctl(input_, FIONREAD, &left) != 0 || std::chrono::steady_clock::now() > deadline)
            return false;
    }
    return true;
}

bool RunningDulm::wait_until_input_dropped()
{
    // With no reader left, the writing end reports an error.
    pollfd p{input_, 0, 0};
    const int waited = poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count()));
    return waited == 1 && (p.revents & POLLERR) != 0;
}

void RunningDulm::signal(int number)
{
    kill(pid_, number);
}

RunResult RunningDulm::finish()
{
    RunResult result{};
    if (input_ >= 0)
        close(input_);
    input_ = -1;
    int wstatus = 0;
    if (drain_.joinable()) {
        drain_.join();
        waitpid(pid_, &wstatus, 0);
    } else {
        // Nothing reads the output: dulm has to end by itself (else it is
        // ended after a minute); then what it left in the pipe is read.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (waitpid(pid_, &wstatus, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &wstatus, 0);
                break;
            }
            pause_briefly();
        }
        // Non-blocking, so the loop stops when the pipe is empty instead of waiting for more.
        fcntl(output_, F_SETFL, O_NONBLOCK);
        char buffer[65536];
        for (ssize_t n; (n = read(output_, buffer, sizeof buffer)) > 0;)
            out_.append(buffer, static_cast<std::size_t>(n));
    }
    // Cleared so the destructor neither kills nor waits again.
    pid_ = -1;
    close(output_);
    output_ = -1;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = out_;
    result.err = read_file(err_path_);
    return result;
}

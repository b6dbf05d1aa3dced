#include "core/interrupt.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "core/log.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// What the handler shares with the run: only what a handler may touch.
volatile std::sig_atomic_t received = 0;
// An empty input, opened before any signal can come.
volatile std::sig_atomic_t empty_input = -1;

struct sigaction before[2];

extern "C" void on_signal(int signal)
{
    const int saved_errno = errno;
    if (received == 0) {
        // The input ends here: with an empty input in place of standard
        // input, a read waiting for data ends, and so does the next one,
        // even one about to start when the signal came.
        received = signal;
        if (empty_input >= 0)
            dup2(empty_input, STDIN_FILENO);
        errno = saved_errno;
        return;
    }
    end_progress_line_at_signal();
    end_by_signal(signal);
}

}  // namespace

InterruptHandling::InterruptHandling()
{
    received = 0;
    empty_input = open("/dev/null", O_RDONLY);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Other calls go on as if nothing had happened; reads of standard input
    // go on to its empty replacement.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &action, &before[i]);
}

InterruptHandling::~InterruptHandling()
{
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &before[i], nullptr);
    if (empty_input >= 0)
        close(empty_input);
    empty_input = -1;
}

int dulm_interrupted()
{
    return received;
}

const char* signal_name(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}

void end_by_signal(int signal)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    // The signal may be blocked while its handler runs.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

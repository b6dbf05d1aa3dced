// Ctrl-C (SIGINT) and kill (SIGTERM) during a run. The first of them ends
// the input as if the stream had ended there: every module then flushes
// what it holds, so the output is a whole stream, and the run ends with the
// status of a process ended by that signal. A second one ends the process
// at once.
#pragma once

// Handles the two signals while it lives (a run), and puts back the
// handling there was before.
class InterruptHandling {
public:
    InterruptHandling();
    ~InterruptHandling();
    InterruptHandling(const InterruptHandling&) = delete;
    InterruptHandling& operator=(const InterruptHandling&) = delete;
};

// The signal that ended the input of the last run, or 0.
int dulm_interrupted();

// Its name, as the shell's kill knows it ("SIGINT").
const char* signal_name(int signal);

// Ends the process the way `signal` ends one left to the system's handling,
// so that a shell sees the interruption (and stops a script). Returns only
// where the signal can't be raised.
void end_by_signal(int signal);

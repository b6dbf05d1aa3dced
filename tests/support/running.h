// The built dulm left running, with pipes to its standard input and output,
// for tests that act while it runs (a signal in the middle of a stream).
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"

class RunningDulm {
public:
    // `drain_output`: standard output is read as it comes (else it stays
    // in the pipe, and dulm waits once the pipe is full).
    RunningDulm(const std::vector<std::string>& args, bool drain_output);
    ~RunningDulm();
    RunningDulm(const RunningDulm&) = delete;
    RunningDulm& operator=(const RunningDulm&) = delete;

    // Writes to its standard input, which stays open; false when dulm no
    // longer reads it.
    bool write(const std::string& bytes);
    // Waits until dulm has read everything written so far but
    // `left_unread` bytes; false when it does not within a minute.
    bool wait_until_read(int left_unread = 0);
    // Waits until dulm has let go of its standard input; false when it does
    // not within a minute.
    bool wait_until_input_dropped();
    void signal(int number);
    // Closes standard input, reads the rest of the output and waits for
    // the end: what a run_dulm call returns.
    RunResult finish();

private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string err_path_;
    std::string out_;
    std::thread drain_;
};

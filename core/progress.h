// The progress line: frames read (of how many, when that is known) and
// written, the rate, the elapsed time and the time left, on one line of
// standard error redrawn a few times a second, only when standard error is
// a terminal.
#pragma once

#include <chrono>
#include <cstdint>

class ProgressLine {
public:
    // `frames_said`: the frames the input holds by what its source says
    // (-1: it says nothing). A regular file on standard input tells better:
    // its size.
    explicit ProgressLine(int frames_said);

    // After each frame read; redraws at most every quarter second.
    void update(int read, int written);
    // At the end of the run, or when it is interrupted: the last figures,
    // then a line end.
    void finish(int read, int written);

private:
    void draw(int read, int written);
    // Frames of the whole input, or -1 when unknown.
    int total(int read) const;

    using Clock = std::chrono::steady_clock;
    bool shown_;
    int frames_said_;
    std::int64_t bytes_before_;  // read before the first frame (a stream header)
    std::int64_t file_bytes_;    // left in a regular file at the first frame; -1 otherwise
    Clock::time_point start_;
    Clock::time_point next_;
};

// The progress line: frames read and written, the rate and the elapsed time
// on one line of standard error, redrawn a few times a second, only when
// standard error is a terminal.
#pragma once

#include <chrono>

class ProgressLine {
public:
    ProgressLine();

    // After each frame read; redraws at most every quarter second.
    void update(int read, int written);
    // At the end of the run: the last figures, then a line end.
    void finish(int read, int written);

private:
    void draw(int read, int written);

    using Clock = std::chrono::steady_clock;
    bool shown_;
    Clock::time_point start_;
    Clock::time_point next_;
};

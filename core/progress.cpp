#include "core/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

}  // namespace

ProgressLine::ProgressLine()
    : shown_(isatty(STDERR_FILENO) != 0), start_(Clock::now()), next_(start_ + kRedrawEvery)
{
}

void ProgressLine::update(int read, int written)
{
    if (!shown_)
        return;
    const Clock::time_point now = Clock::now();
    if (now < next_)
        return;
    next_ = now + kRedrawEvery;
    draw(read, written);
}

void ProgressLine::finish(int read, int written)
{
    if (!shown_)
        return;
    draw(read, written);
    std::fputc('\n', stderr);
}

void ProgressLine::draw(int read, int written)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate = seconds > 0 ? read / seconds : 0.0;
    const auto whole = static_cast<long>(seconds);
    // The line is redrawn in place; the spaces at its end wipe a longer
    // one drawn before.
    std::fprintf(stderr, "\rframes read: %d, written: %d, %.1f fps, %ld:%02ld elapsed   ", read, written, rate,
                 whole / 60, whole % 60);
    std::fflush(stderr);
}

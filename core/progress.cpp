/*
 * Draws the progress line on standard error. The constructor records whether standard error is a
 * terminal, the bytes read before the first frame, the bytes left in the input, and the start
 * time. update redraws at most once per kRedrawEvery, while finish always draws and then ends the
 * line. draw gets the rate from elapsed steady-clock time and takes the frame count from total.
 * total extrapolates from the bytes per frame when the input size is known, and otherwise falls
 * back to the count the source gave.
 */
#include "core/progress.h"

#include <unistd.h>

#include <cstdio>

#include "core/log.h"
#include "image/streams.h"

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

// "m:ss", or "h:mm:ss" from an hour on.
void format_duration(char* out, std::size_t size, double seconds)
{
    const auto whole = static_cast<long>(seconds);
    // Fractions are dropped before formatting: 3725.9 seconds becomes 3725, printed as "1:02:05".
    if (whole >= 3600)
        std::snprintf(out, size, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(out, size, "%ld:%02ld", whole / 60, whole % 60);
}

}  // namespace

ProgressLine::ProgressLine(int frames_said)
    : shown_(isatty(STDERR_FILENO) != 0),
      frames_said_(frames_said),
      bytes_before_(input_bytes_read()),
      file_bytes_(input_bytes_left()),
      start_(Clock::now()),
      next_(start_ + kRedrawEvery)
{
}

void ProgressLine::update(int read, int written)
{
    if (!shown_)
        return;
    const Clock::time_point now = Clock::now();
    // Calls between redraw times return here, so a fast run does not flood the terminal.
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
    end_progress_line();
}

int ProgressLine::total(int read) const
{
    // Frames of one size each: the bytes read so far tell how many the
    // rest of the file holds.
    const std::int64_t consumed = input_bytes_read() - bytes_before_;
    if (file_bytes_ >= 0 && read > 0 && consumed > 0) {
        // The rest of the file divided by the bytes per frame: with 1000 bytes left at the start,
        // 2 frames read and 100 bytes consumed, the result is 2 + 900 * 2 / 100 = 20.
        const std::int64_t frames = read + (file_bytes_ - consumed) * read / consumed;
        // A result below the frames already read, or beyond int, is treated as unknown.
        return frames >= read && frames <= 2147483647 ? static_cast<int>(frames) : -1;
    }
    // A negative or already-exceeded count from the source also gives -1.
    return frames_said_ >= read ? frames_said_ : -1;
}

void ProgressLine::draw(int read, int written)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    // With no elapsed time the rate is 0, and the time left stays "?".
    const double rate = seconds > 0 ? read / seconds : 0.0;
    char elapsed[48];
    format_duration(elapsed, sizeof elapsed, seconds);
    char line[256];
    const int frames = total(read);
    if (frames < 0) {
        std::snprintf(line, sizeof line, "frames read: %d, written: %d, %.1f fps, %s elapsed", read, written, rate,
                      elapsed);
    } else {
        char left[48] = "?";
        // With 20 frames, 2 read and 4 fps, this gives 4.5 seconds, shown as "0:04".
        if (rate > 0)
            format_duration(left, sizeof left, (frames - read) / rate);
        std::snprintf(line, sizeof line, "frames read: %d of %d, written: %d, %.1f fps, %s elapsed, %s left", read,
                      frames, written, rate, elapsed, left);
    }
    // The line is redrawn in place; the blanks at its end wipe a longer one
    // drawn before.
    char padded[264];
    // The buffer is a few bytes longer than the line buffer, so the three blanks always fit.
    std::snprintf(padded, sizeof padded, "%s   ", line);
    log_progress(padded);
}

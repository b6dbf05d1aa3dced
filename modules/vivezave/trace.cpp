/*
 * Writes the debug trace through the host logger. Every line starts with the filter name, the
 * frames passed so far and the frames buffered. Row traces print each slot's ill scaled against a
 * divisor, with optional marks around chosen slots.
 */
#include "modules/vivezave/trace.h"

#include <cstdarg>

namespace vivezave {

std::int64_t scaled(std::int64_t value, std::int64_t divisor)
{
    // Example: value 30 with divisor 20 gives 120 / 20 = 6, truncated; a zero base from the
    // callers prints 4 × value instead of dividing by zero.
    return divisor != 0 ? 4 * value / divisor : 4 * value;
}

void trace_line(const CineState& s, const char* format, ...)
{
    // The prefix ends without a newline, so the caller's format supplies the event text and the
    // line end.
    s.host().log_message("[%s] %06d(%03d): ", kName, s.out_count, s.count);
    std::va_list args;
    va_start(args, format);
    s.host().log_vmessage(format, args);
    va_end(args);
}

void trace_row(const CineState& s, int first, int last, int divisor, std::initializer_list<SlotMark> marks)
{
    s.host().log_message("[%s] %06d(%03d): [%03d]:", kName, s.out_count, s.count, first);
    for (int slot = first; slot <= last; ++slot) {
        char left = ' ';
        char right = ' ';
        for (const SlotMark& mark : marks) {
            if (mark.slot == slot) {
                left = mark.left;
                right = mark.right;
                break;
            }
        }
        s.host().log_message("\t%c%lld%c", left, static_cast<long long>(scaled(s.frames[slot].ill, divisor)),
                             right);
    }
    // The divisor closes the row, so the scaled values can be read back as ratios to it.
    s.host().log_message("\t/ %d\n", divisor);
}

char outcome_mark(Outcome outcome)
{
    switch (outcome) {
    case Outcome::kept: return '+';
    case Outcome::second: return '-';
    case Outcome::merged: return '~';
    case Outcome::none: break;
    }
    return ' ';
}

}  // namespace vivezave

// The debug trace of the inverse telecine filter: event lines prefixed with
// the output and buffer counts, and rows of scaled ill values.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "modules/vivezave/state.h"

namespace vivezave {

// "[vivezave] OOOOOO(CCC): " followed by the event text.
void trace_line(const CineState& s, const char* format, ...) DULM_PRINTF(2, 3);

// Marks of one slot in a row; ' ' where nothing applies.
struct SlotMark {
    int slot;
    char left;
    char right;
};

// Slots first ... last with 4 x ill / divisor (undivided when the divisor is
// 0). `marks` are tried in order; the first naming a slot marks it.
void trace_row(const CineState& s, int first, int last, int divisor, std::initializer_list<SlotMark> marks);

// 4 x value / divisor, or 4 x value when the divisor is 0.
std::int64_t scaled(std::int64_t value, std::int64_t divisor);

char outcome_mark(Outcome outcome);

}  // namespace vivezave

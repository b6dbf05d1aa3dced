// The two small languages of a module specification: the parameter string
// after ":" and the frame-range list after "@".
#pragma once

#include "core/module.h"

// A decimal number read the way strtol reads one in base 10, saturated to
// the 32-bit range. `end` is where reading stopped (the start when no digit
// was read); `has_digits` tells whether a number was read at all.
struct ParsedNumber {
    int value;
    const char* end;
    bool has_digits;
};
ParsedNumber read_number(const char* text);

// Fills the settings record from `text` (defaults first). 1 on success,
// 0 after reporting the faulty item.
int dulm_parse_args(void* settings, const char* text, const ParamDesc* table, const char* tag);

// 2k + 1 for a well-formed list of k items, or 0 after reporting.
int dulm_count_ranges(const char* text, const char* tag);

// Fills `list` (room for the count above) with sorted, merged ranges ended
// by -1. Returns where the list ended (":" or the end), or null after
// reporting.
const char* dulm_parse_ranges(int* list, const char* text, const char* tag);

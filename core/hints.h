// Second lines of error messages that say how to fix what the first line
// reports: the names nearest to a mistyped one, and what to do with a file
// name given where dulm expects none.
#pragma once

#include <string_view>
#include <vector>

// The names among `names` nearest to `typed` (a typing slip away, or
// beginning with it), nearest first, at most three.
std::vector<std::string_view> nearest_names(std::string_view typed, const std::vector<std::string_view>& names);

// Prints, as the second line of an error, the names nearest to `typed`, or
// else all of them, called `what` ("filter modules", "parameters").
void hint_names(std::string_view typed, const std::vector<std::string_view>& names, const char* what);

// Whether an argument reads as a file name (a path or a name with a
// suffix, or a file that exists) rather than an option or a module.
bool looks_like_file_name(std::string_view argument);

// How to hand a file to dulm: through standard input and output.
void hint_file_input(std::string_view file);
void hint_file_output(std::string_view file);
void hint_file_argument(std::string_view file);

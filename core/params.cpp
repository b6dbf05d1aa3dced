/*
 * Parses the text given to modules. dulm_parse_args first stores every parameter's default into
 * the settings record, then reads comma-separated items that are either "name=value" or "name"
 * alone, meaning 1. Unknown names and bad values are reported with a hint line. Frame ranges are
 * used in two passes: dulm_count_ranges checks the text and returns how many ints the list needs,
 * and dulm_parse_ranges fills a list of that size with sorted and merged (first, last) pairs ended
 * by -1. read_number is the shared integer reader, which saturates at the int range.
 */
#include "core/params.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/hints.h"
#include "core/log.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int& setting_at(void* settings, int offset)
{
    return *reinterpret_cast<int*>(static_cast<char*>(settings) + offset);
}

const ParamDesc* find_param(const ParamDesc* table, const char* name, std::size_t length)
{
    for (const ParamDesc* p = table; p->name != nullptr; ++p) {
        if (std::strlen(p->name) == length && std::strncmp(p->name, name, length) == 0)
            return p;
    }
    return nullptr;
}

// The second line of a bad value's error. Values are whole numbers; a
// rate written as a fraction is two of them, when the table has the
// divisor ("fps" and "fps_div").
void hint_value(const ParamDesc* table, std::string_view name, const ParsedNumber& number)
{
    const std::string divisor = std::string(name) + "_div";
    if (number.has_digits && *number.end == '/' && table != nullptr &&
        find_param(table, divisor.data(), divisor.size()) != nullptr) {
        // For "fps=30000/1001" with "fps_div" in the table, this prints "fps=30000,fps_div=1001".
        const ParsedNumber below = read_number(number.end + 1);
        if (below.has_digits) {
            log_error("  Write a rate as two whole numbers: %.*s=%d,%s=%d.\n", static_cast<int>(name.size()),
                      name.data(), number.value, divisor.c_str(), below.value);
            return;
        }
    }
    log_error("  Values are whole numbers (%.*s alone means %.*s=1).\n", static_cast<int>(name.size()), name.data(),
              static_cast<int>(name.size()), name.data());
}

}  // namespace

// Skips leading blanks, takes one optional sign and then the digits. On success, end points just
// past the last digit; without digits, end points back at the start of the text, so blanks and a
// sign are not consumed.
ParsedNumber read_number(const char* text)
{
    const char* p = text;
    while (is_blank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!is_digit(*p))
        return {0, text, false};
    // Accumulate the magnitude with a ceiling just past the int range, so
    // that any number of digits saturates instead of wrapping.
    constexpr std::int64_t ceiling = static_cast<std::int64_t>(INT_MAX) + 1;
    std::int64_t magnitude = 0;
    while (is_digit(*p)) {
        magnitude = std::min(ceiling, magnitude * 10 + (*p - '0'));
        ++p;
    }
    // The magnitude is capped at INT_MAX + 1: a long positive number such as 99999999999 gives
    // INT_MAX, and a long negative one gives -2147483648, which is INT_MIN.
    const std::int64_t value = negative ? -magnitude : std::min<std::int64_t>(magnitude, INT_MAX);
    return {static_cast<int>(std::max<std::int64_t>(value, INT_MIN)), p, true};
}

int dulm_parse_args(void* settings, const char* text, const ParamDesc* table, const char* tag)
{
    if (tag == nullptr)
        tag = "dulm_parse_args";
    // The defaults are written even when no text is given, so every parameter is set before any
    // item overrides it.
    for (const ParamDesc* p = table; p != nullptr && p->name != nullptr; ++p)
        setting_at(settings, p->offset) = p->def;
    if (text == nullptr || *text == '\0')
        return 1;

    // Each pass handles one item. For "width=720,crop", width becomes 720 and crop becomes 1. An
    // empty item, as in ",,", has a name of length zero and fails the lookup.
    const char* item = text;
    for (;;) {
        const char* name_end = item + std::strcspn(item, ",=");
        const char* p = name_end;
        int value = 1;
        if (*p == '=') {
            const ParsedNumber number = read_number(p + 1);
            // A value must be followed by a comma or by the end of the text; the error quotes the
            // item up to its next comma.
            if (!number.has_digits || (*number.end != ',' && *number.end != '\0')) {
                const char* span_end = number.end + std::strcspn(number.end, ",");
                log_error("[%s] Error: Bad parameter value: '%.*s'\n", tag,
                          static_cast<int>(span_end - item), item);
                hint_value(table, {item, static_cast<std::size_t>(name_end - item)}, number);
                return 0;
            }
            value = number.value;
            p = number.end;
        }
        const auto name_length = static_cast<std::size_t>(name_end - item);
        const ParamDesc* param = table == nullptr ? nullptr : find_param(table, item, name_length);
        if (param == nullptr) {
            log_error("[%s] Error: Unknown parameter: '%.*s'\n", tag, static_cast<int>(name_length), item);
            std::vector<std::string_view> names;
            for (const ParamDesc* known = table; known != nullptr && known->name != nullptr; ++known)
                names.emplace_back(known->name);
            hint_names({item, name_length}, names, "parameters");
            return 0;
        }
        setting_at(settings, param->offset) = value;
        // The text ends here, or right after a trailing comma, so "a=1," is accepted.
        if (*p != ',' || p[1] == '\0')
            return 1;
        item = p + 1;
    }
}

namespace {

const char* skip_digits(const char* p)
{
    while (is_digit(*p))
        ++p;
    return p;
}

void report_bad_ranges(const char* tag, const char* text)
{
    log_error("[%s] Error: Invalid range specification: '%s'\n", tag, text);
}

// Adds (first, last) to the sorted list: before the first pair that starts
// beyond last + 1, or merged into the first pair it overlaps or touches.
// Compared in 64 bits so that ranges ending at INT_MAX do not wrap.
void insert_range(int* list, int first, int last)
{
    // With [5,10,-1], inserting (1,3) goes before it, giving [1,3,5,10,-1]; (1,4) touches it and
    // merges into [1,10]; (12,15) is appended. The memmove shifts the tail, including the -1, by
    // one pair.
    int i = 0;
    for (; list[i] != -1; i += 2) {
        if (static_cast<std::int64_t>(list[i]) > static_cast<std::int64_t>(last) + 1) {
            int end = i;
            while (list[end] != -1)
                end += 2;
            std::memmove(list + i + 2, list + i, static_cast<std::size_t>(end - i + 1) * sizeof(int));
            list[i] = first;
            list[i + 1] = last;
            return;
        }
        if (static_cast<std::int64_t>(list[i + 1]) >= static_cast<std::int64_t>(first) - 1) {
            list[i] = std::min(list[i], first);
            list[i + 1] = std::max(list[i + 1], last);
            return;
        }
    }
    list[i] = first;
    list[i + 1] = last;
    list[i + 2] = -1;
}

// Merges pairs that an earlier merge made overlap or touch.
void merge_ranges(int* list)
{
    if (list[0] == -1)
        return;
    int kept = 0;
    for (int i = 2; list[i] != -1; i += 2) {
        // Inserting (2,7) into [1,3,5,10] merges it into [1,7], which now overlaps [5,10]; this
        // single pass joins them into [1,10], relying on the pairs' starts being in order.
        if (static_cast<std::int64_t>(list[i]) - 1 <= list[kept + 1]) {
            list[kept] = std::min(list[kept], list[i]);
            list[kept + 1] = std::max(list[kept + 1], list[i + 1]);
        } else {
            kept += 2;
            list[kept] = list[i];
            list[kept + 1] = list[i + 1];
        }
    }
    list[kept + 2] = -1;
}

}  // namespace

// "1-10,20" holds two items, so 5 is returned: two pairs and the -1 end. Only plain digits are
// accepted, and the text must stop at ':' or at its end; 0 is returned after the error report.
int dulm_count_ranges(const char* text, const char* tag)
{
    if (tag == nullptr)
        tag = "dulm_count_ranges";
    int items = 0;
    const char* p = text;
    for (;;) {
        if (!is_digit(*p))
            break;
        p = skip_digits(p);
        if (*p == '-') {
            ++p;
            if (!is_digit(*p))
                break;
            p = skip_digits(p);
        }
        ++items;
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p == ':' || *p == '\0')
            return 2 * items + 1;
        break;
    }
    report_bad_ranges(tag, text);
    return 0;
}

const char* dulm_parse_ranges(int* list, const char* text, const char* tag)
{
    if (tag == nullptr)
        tag = "dulm_parse_ranges";
    list[0] = -1;
    const char* p = text;
    for (;;) {
        const ParsedNumber first = read_number(p);
        // Frames are counted from 1, so a first frame of 0 or below, or a last frame before the
        // first, makes the text invalid.
        if (!first.has_digits || first.value <= 0)
            break;
        ParsedNumber last = first;
        if (*first.end == '-') {
            last = read_number(first.end + 1);
            if (!last.has_digits || last.value < first.value)
                break;
        }
        insert_range(list, first.value, last.value);
        p = last.end;
        if (*p == ',') {
            ++p;
            continue;
        }
        // On success the returned pointer rests on ':' or on the terminating null, so the caller
        // can go on from there; an error returns null after the report.
        if (*p != ':' && *p != '\0')
            break;
        merge_ranges(list);
        return p;
    }
    report_bad_ranges(tag, text);
    return nullptr;
}

/*
 * Checks dulm_parse_args and the range pair dulm_count_ranges and dulm_parse_ranges through tables
 * of cases. Each argument case parses a text into a Settings record laid out by kTable, then
 * compares the return value, every field and the log that CapturedLog collected. The range tests
 * first size a buffer with dulm_count_ranges and then hand it to dulm_parse_ranges, the order the
 * two calls need. Syntax errors are expected to be refused by the count, while zero or reversed
 * bounds are refused only by the parse.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/params.h"
#include "tests/support/capture.h"

namespace {

// The record the parser writes into by byte offset; its four int fields match the four named rows
// of kTable.
struct Settings {
    int width;
    int height;
    int demo;
    int x;
};

// Each row gives a parameter name, a value and the offset of its field in Settings, and the
// all-null row ends the table. The second column equals what the empty-text case expects, so it
// acts as each field's default.
constexpr ParamDesc kTable[] = {
    {"width", 7, offsetof(Settings, width), nullptr},
    {"h", 8, offsetof(Settings, height), nullptr},
    {"demo", 0, offsetof(Settings, demo), nullptr},
    {"x", 9, offsetof(Settings, x), nullptr},
    {nullptr, 0, 0, nullptr},
};

// ok is 1 on success and 0 on failure. On failure, expected shows how far the parse got: for
// 'h=1,x=abc,demo' height is already 1 but demo is still 0, so defaults are stored first and
// assignments apply in order until the error.
struct ArgsCase {
    const char* text;
    int ok;
    Settings expected;
    const char* message;
};

}  // namespace

TEST(ParseArgs, Table)
{
    // Signs and leading blanks or tabs after '=' are accepted, while trailing blanks and junk are
    // refused. Overflow clamps to the int limits, a repeated name keeps its last value, and a
    // trailing comma is accepted but an empty name in front or between commas is not. Near misses
    // in spelling or case draw a 'Did you mean' hint. 'foo=bar' reports a bad value while 'foo=3'
    // reports an unknown name, so the value is checked before the name is looked up.
    const ArgsCase cases[] = {
        {"", 1, {7, 8, 0, 9}, ""},
        {"width=640,h=480", 1, {640, 480, 0, 9}, ""},
        {"demo", 1, {7, 8, 1, 9}, ""},
        {"x=-5", 1, {7, 8, 0, -5}, ""},
        {"x=+5", 1, {7, 8, 0, 5}, ""},
        {"x= 5", 1, {7, 8, 0, 5}, ""},
        {"x=\t 5", 1, {7, 8, 0, 5}, ""},
        {"x=1,", 1, {7, 8, 0, 1}, ""},
        {"x=1,x=2", 1, {7, 8, 0, 2}, ""},
        {"x=99999999999", 1, {7, 8, 0, 2147483647}, ""},
        {"x=-99999999999", 1, {7, 8, 0, -2147483647 - 1}, ""},
        {"x=2147483647", 1, {7, 8, 0, 2147483647}, ""},
        {"x=-2147483648", 1, {7, 8, 0, -2147483647 - 1}, ""},
        {"x=5 ", 0, {7, 8, 0, 9}, "[t] Error: Bad parameter value: 'x=5 '\n"
         "  Values are whole numbers (x alone means x=1).\n"},
        {"h=1,x=abc,demo", 0, {7, 1, 0, 9}, "[t] Error: Bad parameter value: 'x=abc'\n"
         "  Values are whole numbers (x alone means x=1).\n"},
        {"x=", 0, {7, 8, 0, 9}, "[t] Error: Bad parameter value: 'x='\n"
         "  Values are whole numbers (x alone means x=1).\n"},
        {"x=-", 0, {7, 8, 0, 9}, "[t] Error: Bad parameter value: 'x=-'\n"
         "  Values are whole numbers (x alone means x=1).\n"},
        {"x=5q,h=1", 0, {7, 8, 0, 9}, "[t] Error: Bad parameter value: 'x=5q'\n"
         "  Values are whole numbers (x alone means x=1).\n"},
        {"foo=3", 0, {7, 8, 0, 9}, "[t] Error: Unknown parameter: 'foo'\n"
         "  The parameters are: width, h, demo and x.\n"},
        {"foo=bar", 0, {7, 8, 0, 9}, "[t] Error: Bad parameter value: 'foo=bar'\n"
         "  Values are whole numbers (foo alone means foo=1).\n"},
        {"wid=3", 0, {7, 8, 0, 9}, "[t] Error: Unknown parameter: 'wid'\n"
         "  Did you mean width?\n"},
        {"widths=3", 0, {7, 8, 0, 9}, "[t] Error: Unknown parameter: 'widths'\n"
         "  Did you mean width?\n"},
        {"Width=3", 0, {7, 8, 0, 9}, "[t] Error: Unknown parameter: 'Width'\n"
         "  Did you mean width?\n"},
        {",x=1", 0, {7, 8, 0, 9}, "[t] Error: Unknown parameter: ''\n"
         "  The parameters are: width, h, demo and x.\n"},
        {"x=1,,h=2", 0, {7, 8, 0, 1}, "[t] Error: Unknown parameter: ''\n"
         "  The parameters are: width, h, demo and x.\n"},
        {"x=5@1-3", 0, {7, 8, 0, 9}, "[t] Error: Bad parameter value: 'x=5@1-3'\n"
         "  Values are whole numbers (x alone means x=1).\n"},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        // Fields start at -1, so a field the parser never wrote shows as -1 instead of happening
        // to match an expected value.
        Settings s{-1, -1, -1, -1};
        // The tag "t" appears in square brackets at the start of every logged line.
        EXPECT_EQ(dulm_parse_args(&s, c.text, kTable, "t"), c.ok) << c.text;
        EXPECT_EQ(s.width, c.expected.width) << c.text;
        EXPECT_EQ(s.height, c.expected.height) << c.text;
        EXPECT_EQ(s.demo, c.expected.demo) << c.text;
        EXPECT_EQ(s.x, c.expected.x) << c.text;
        EXPECT_EQ(log.text(), c.message) << c.text;
    }
}

// With a null tag the parser puts its own name in the log prefix.
TEST(ParseArgs, DefaultTagNamesTheParser)
{
    CapturedLog log;
    Settings s{};
    EXPECT_EQ(dulm_parse_args(&s, "nope", kTable, nullptr), 0);
    EXPECT_EQ(log.text(), "[dulm_parse_args] Error: Unknown parameter: 'nope'\n"
         "  The parameters are: width, h, demo and x.\n");
}

namespace {

// The list holds first and last bounds in pairs and ends in -1. For example, stop is 3 for
// '1-5:x=2', the offset of the colon where parsing ended.
struct RangeCase {
    const char* text;
    int count;                 // from dulm_count_ranges
    std::vector<int> list;     // empty: dulm_parse_ranges fails
    std::size_t stop;          // offset of the returned position
};

// Fills a count-sized buffer with the marker 12345 so that unwritten slots stand out, then runs
// dulm_parse_ranges. Returns the list up to its -1, or an empty vector when the parse returned
// null.
std::vector<int> parsed(const char* text, int count, const char** stop)
{
    std::vector<int> storage(static_cast<std::size_t>(count), 12345);
    *stop = dulm_parse_ranges(storage.data(), text, "t");
    std::vector<int> list;
    if (*stop == nullptr)
        return list;
    // Copying stops at the first -1, so slots past the terminator are not compared.
    for (int v : storage) {
        list.push_back(v);
        if (v == -1)
            break;
    }
    return list;
}

}  // namespace

TEST(Ranges, ParsedAndMerged)
{
    // The count is two ints per listed range plus one for the -1. For example,
    // '10-20,15-30,5,31-40' counts 9 although merging leaves only two ranges. Ranges come back
    // sorted, with overlapping and adjacent ones merged: '1-2,5-6,9-10,2-8' becomes 1-10, and
    // 2147483646 next to 2147483647 merges without overflowing. Single values become n-n, and too
    // large a bound clamps to INT_MAX.
    const RangeCase cases[] = {
        {"11-20", 3, {11, 20, -1}, 5},
        {"11", 3, {11, 11, -1}, 2},
        {"3,4", 5, {3, 4, -1}, 3},
        {"5,3", 5, {3, 3, 5, 5, -1}, 3},
        {"10-20,15-30,5,31-40", 9, {5, 5, 10, 40, -1}, 19},
        {"1-2,5-6,9-10,2-8", 9, {1, 10, -1}, 16},
        {"1-5:x=2", 3, {1, 5, -1}, 3},
        {"5,2147483647", 5, {5, 5, 2147483647, 2147483647, -1}, 12},
        {"2147483646,2147483647", 5, {2147483646, 2147483647, -1}, 21},
        {"1-99999999999", 3, {1, 2147483647, -1}, 13},
        {"100-200,1-2147483647", 5, {1, 2147483647, -1}, 20},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        EXPECT_EQ(dulm_count_ranges(c.text, "t"), c.count) << c.text;
        const char* stop = nullptr;
        EXPECT_EQ(parsed(c.text, c.count, &stop), c.list) << c.text;
        // Asserting here keeps the offset below from being taken on a null pointer.
        ASSERT_NE(stop, nullptr) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(stop - c.text), c.stop) << c.text;
        EXPECT_EQ(log.text(), "") << c.text;
    }
}

TEST(Ranges, SyntaxErrorsAreRefusedByTheCount)
{
    // Each text has a missing bound, a sign, an empty item, a leading blank or trailing junk. The
    // count refuses each with 0 and logs one line quoting the text.
    for (const char* text : {"1-", "-5", "1,,2", "1,", "a", "", " 1", "+1", "1-2x", "1--2"}) {
        CapturedLog log;
        EXPECT_EQ(dulm_count_ranges(text, "t"), 0) << text;
        EXPECT_EQ(log.text(), "[t] Error: Invalid range specification: '" + std::string(text) + "'\n");
    }
}

TEST(Ranges, BadValuesAreRefusedByTheParse)
{
    // These texts pass the count's syntax check, but a zero bound or a first bound above the last
    // makes dulm_parse_ranges return null. The message quotes the whole text, including any ':x=1'
    // after the list.
    for (const char* text : {"0-5", "20-10", "3,0", "5-4:x=1"}) {
        CapturedLog log;
        const char* stop = nullptr;
        EXPECT_TRUE(parsed(text, dulm_count_ranges(text, "t"), &stop).empty()) << text;
        EXPECT_EQ(stop, nullptr);
        EXPECT_EQ(log.text(), "[t] Error: Invalid range specification: '" + std::string(text) + "'\n");
    }
}

// Null tags make each function's own name the prefix. Three ints is the size the count gives for
// one range.
TEST(Ranges, DefaultTags)
{
    CapturedLog log;
    int list[3];
    EXPECT_EQ(dulm_count_ranges("x", nullptr), 0);
    EXPECT_EQ(dulm_parse_ranges(list, "0", nullptr), nullptr);
    EXPECT_EQ(log.text(),
              "[dulm_count_ranges] Error: Invalid range specification: 'x'\n"
              "[dulm_parse_ranges] Error: Invalid range specification: '0'\n");
}

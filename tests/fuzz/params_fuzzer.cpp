// Fuzz target: the parameter-string, frame-range and YUV4MPEG2 header
// parsers. The first byte picks the parser, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/params.h"
#include "modules/y4m/header.h"

namespace {

// Four int fields that kParams writes through their offsets; the fuzz entry zero-initialises one
// per run, so every parse starts from the same values.
struct Settings {
    int a;
    int b;
    int c;
    int d;
};

void no_help(const ParamDesc*, const HelpOps*) {}

// Rows give a name, a default, the field's offset and a help callback; the defaults cover one,
// minus one, zero and INT_MAX, one name is longer than a letter, and the all-null row ends the
// table.
constexpr ParamDesc kParams[] = {
    {"a", 1, offsetof(Settings, a), no_help},
    {"b", -1, offsetof(Settings, b), no_help},
    {"long_name", 0, offsetof(Settings, c), no_help},
    {"d", 2147483647, offsetof(Settings, d), no_help},
    {nullptr, 0, 0, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The selector byte is left out of the text, so empty input returns first because data[0] does
    // not exist.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The selector byte modulo 3 picks the parser: 2 the YUV4MPEG2 header, 0 the parameters, 1 the
    // ranges; for example byte 5 gives 5 % 3 = 2, the header.
    if (data[0] % 3 == 2) {
        y4m::Header header;
        char reason[256];
        y4m::parse_header(text.data(), text.size(), header, reason, sizeof reason);
        return 0;
    }
    if (data[0] % 3 == 0) {
        Settings settings{};
        dulm_parse_args(&settings, text.c_str(), kParams, "fuzz");
        return 0;
    }
    // Ranges take two passes: a count, then a parse into a list of exactly that many ints; a count
    // that is not positive skips the second pass.
    const int count = dulm_count_ranges(text.c_str(), "fuzz");
    if (count > 0) {
        std::vector<int> list(static_cast<std::size_t>(count));
        dulm_parse_ranges(list.data(), text.c_str(), "fuzz");
    }
    return 0;
}

// dulm-sample: writes synthetic cartoon video as raw 4:2:0 to standard output.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>

#include "tools/sample/cartoon.h"

namespace {

constexpr const char* kHelp =
    "dulm-sample 0.1 - synthetic cartoon video for dulm\n"
    "\n"
    "Call: dulm-sample [options] > clip.yuv\n"
    "\n"
    "Writes raw planar 4:2:0 frames (the input format of dulm's 420p module)\n"
    "to standard output: flat colour shapes with dark outlines moving at\n"
    "different speeds over a flat background.\n"
    "\n"
    "OPTIONS:\n"
    "--size WxH - frame size, both even, at least 16x16 (default 320x240).\n"
    "--frames N - number of frames (default 60).\n"
    "--rate NUM[/DEN] - frame rate of the stream written (default 30000/1001);\n"
    "    motion is in pixels per second, so the rate sets the motion per frame.\n"
    "--telecine[=PHASE] - 3:2 telecine of a film at 4/5 of the rate, top field\n"
    "    first: frames AA BB BC CD DD. PHASE 0..4 skips that many frames of\n"
    "    the pattern at the start (default 0).\n"
    "--interlace - weave fields from a sequence at twice the rate, top field first.\n"
    "--shift - progressive pictures with the fields shifted by one: the first\n"
    "    field of each frame shows the picture before (PAL 2:2 made wrong).\n"
    "--bottom-first - telecine, interlacing and shifting with the bottom field first.\n"
    "--noise N - add seeded noise of up to N levels (default 0, at most 64).\n"
    "--seed N - seed of the noise (default 1).\n"
    "--cut N - cut to a second scene at frame N, counted from 0 (default: none).\n"
    "--help - display this help text.\n"
    "\n"
    "Telecined and interlaced clips have interlaced chroma (dulm: 420p:il=1),\n"
    "progressive clips as well, since each field's chroma comes from its rows.\n";

// Prints the message to standard error with the tool's prefix and exits with status 1.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "[dulm-sample] Error: %s\n", message.c_str());
    std::exit(1);
}

// A whole decimal number in [low, high], or an error naming the option.
int number(const char* option, const char* text, int low, int high)
{
    // strtol skips leading spaces and accepts a sign. The checks reject empty text (end == text),
    // trailing characters such as "12a", overflow (errno) and values outside [low, high].
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high)
        fail(std::string("Bad value for ") + option + ": '" + text + "' (expected " + std::to_string(low) + " ... " +
             std::to_string(high) + ")!");
    return static_cast<int>(value);
}

// "--name=value" or "--name value"; returns the value or null when the
// argument is not this option.
const char* option_value(const char* name, int argc, char** argv, int& i)
{
    // Matches name as a prefix. "--size=320x240" returns the text after '='. "--sizes" is not this
    // option and gives null, so later branches or the final error can handle it. "--size 320x240"
    // advances i past the value, so the caller's loop skips that value.
    const std::size_t n = std::strlen(name);
    if (std::strncmp(argv[i], name, n) != 0)
        return nullptr;
    if (argv[i][n] == '=')
        return argv[i] + n + 1;
    if (argv[i][n] != '\0')
        return nullptr;
    if (i + 1 >= argc)
        fail(std::string("Missing value for ") + name + "!");
    return argv[++i];
}

// Options are read in order and later ones overwrite earlier ones, so the last mode flag wins.
// --bottom-first may appear before or after the mode it applies to.
cartoon::ClipOptions parse(int argc, char** argv)
{
    cartoon::ClipOptions o;
    for (int i = 1; i < argc; ++i) {
        const char* v = nullptr;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (std::strcmp(argv[i], "--telecine") == 0) {
            o.mode = cartoon::Mode::telecine;
        } else if (std::strncmp(argv[i], "--telecine=", 11) == 0) {
            o.mode = cartoon::Mode::telecine;
            o.phase = number("--telecine", argv[i] + 11, 0, 4);
        } else if (std::strcmp(argv[i], "--interlace") == 0) {
            o.mode = cartoon::Mode::interlaced;
        } else if (std::strcmp(argv[i], "--shift") == 0) {
            o.mode = cartoon::Mode::shifted;
        } else if (std::strcmp(argv[i], "--bottom-first") == 0) {
            o.bottom_first = true;
        } else if ((v = option_value("--size", argc, argv, i)) != nullptr) {
            // The text is split at the first 'x': "720x480" gives "720" and "480", while
            // "720x480x2" fails because number rejects the trailing "x2".
            const char* x = std::strchr(v, 'x');
            if (x == nullptr)
                fail(std::string("Bad value for --size: '") + v + "' (expected WxH)!");
            const std::string w(v, static_cast<std::size_t>(x - v));
            o.width = number("--size", w.c_str(), 16, 16384);
            o.height = number("--size", x + 1, 16, 16384);
        } else if ((v = option_value("--frames", argc, argv, i)) != nullptr) {
            o.frames = number("--frames", v, 0, INT_MAX);
        } else if ((v = option_value("--rate", argc, argv, i)) != nullptr) {
            const char* slash = std::strchr(v, '/');
            // "30000/1001" gives fps 30000 and fps_div 1001; "25" gives 25/1.
            const std::string num = slash != nullptr ? std::string(v, static_cast<std::size_t>(slash - v)) : v;
            o.fps = number("--rate", num.c_str(), 1, 1000000);
            o.fps_div = slash != nullptr ? number("--rate", slash + 1, 1, 1000000) : 1;
        } else if ((v = option_value("--noise", argc, argv, i)) != nullptr) {
            o.noise = number("--noise", v, 0, 64);
        } else if ((v = option_value("--seed", argc, argv, i)) != nullptr) {
            o.seed = static_cast<unsigned>(number("--seed", v, 0, INT_MAX));
        } else if ((v = option_value("--cut", argc, argv, i)) != nullptr) {
            o.cut = number("--cut", v, 0, INT_MAX);
        } else {
            fail(std::string("Invalid option: '") + argv[i] + "' (see --help)!");
        }
    }
    // Size checks run after the loop because --size may appear anywhere. Each pair of chroma rows
    // in picture_at spans four luma rows, which is why the height must be a multiple of 4.
    if (o.width % 2 != 0 || o.height % 2 != 0)
        fail("Frame size must be even: " + std::to_string(o.width) + "x" + std::to_string(o.height) + "!");
    if (o.height % 4 != 0)
        fail("Frame height must be a multiple of 4 (interlaced chroma): " + std::to_string(o.height) + "!");
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    const cartoon::ClipOptions options = parse(argc, argv);
    // Each frame is made, written and flushed before the next, so a failed write stops at that
    // frame; the message counts frames from 1. With --frames 0 nothing is written.
    for (int i = 0; i < options.frames; ++i) {
        const cartoon::Frame f = cartoon::clip_frame(options, i);
        if (std::fwrite(f.bytes.data(), 1, f.bytes.size(), stdout) != f.bytes.size() || std::fflush(stdout) != 0)
            fail("Frame " + std::to_string(i + 1) + " - write failed!");
    }
    return 0;
}

// dulm-judge: compares restored video with the pictures it was made from
// and prints the figures as NAME=value lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/judge/judge.h"

namespace {

constexpr const char* kHelp =
    "dulm-judge 0.1 - judges restored video against its source pictures\n"
    "\n"
    "Call: dulm-judge --size WxH --truth PICTURES.yuv --output RESTORED.yuv\n"
    "                 [--band FIRST-LAST] [--combed-limit PERMILLE]\n"
    "\n"
    "Both files are raw planar 4:2:0. Prints, one per line:\n"
    "FRAMES, PICTURES - frames of the output, pictures of the truth;\n"
    "EXACT - pictures some output frame equals byte for byte in luma\n"
    "    (rows of the band left out); MATCHED - output frames that equal one;\n"
    "REPEATED, MISSING - matched frames showing a picture again, pictures never shown;\n"
    "OUTSIDE_EXACT - MATCHED in per cent of FRAMES;\n"
    "COMB - combed pixels per mille of the band, or of the whole frames (a\n"
    "    pixel whose upper and lower neighbours both differ from it by more\n"
    "    than 12 in the same direction);\n"
    "COMBED_FRAMES - frames combed more than their picture (or than the most\n"
    "    combed picture) by over PERMILLE per mille (default 1); WORST_EXCESS.\n";

// Prints the message to standard error with the tool's prefix and ends the process with status 1,
// so callers need no return after it.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "[dulm-judge] Error: %s\n", message.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 0;
    int height = 0;
    std::string truth_path;
    std::string output_path;
    judge::Band band;
    double limit = 1.0;
    // Every argument other than --help or -h takes the next argument as its value, so options and
    // values must alternate; --help is checked before any value is taken and works wherever an
    // option is expected.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // An option given as the last argument stops here instead of reading past argv.
        if (i + 1 >= argc)
            fail("Missing value for " + arg + "!");
        const char* value = argv[++i];
        if (arg == "--size") {
            // "720x480" gives width 720 and height 480; each side must be at least 2.
            if (std::sscanf(value, "%dx%d", &width, &height) != 2 || width < 2 || height < 2)
                fail(std::string("Bad value for --size: '") + value + "'!");
        } else if (arg == "--truth") {
            truth_path = value;
        } else if (arg == "--output") {
            output_path = value;
        } else if (arg == "--band") {
            // "100-139" leaves rows 100 to 139 out of the exact comparison and measures combing
            // there; "5-5" is a one-row band. Without --band the default stays empty (0, -1), so
            // whole frames are compared and measured.
            if (std::sscanf(value, "%d-%d", &band.first, &band.last) != 2 || band.first < 0 || band.last < band.first)
                fail(std::string("Bad value for --band: '") + value + "'!");
        } else if (arg == "--combed-limit") {
            // The per mille threshold goes to judge unchanged; the default is 1.0.
            limit = std::atof(value);
        } else {
            fail("Invalid option: '" + arg + "' (see --help)!");
        }
    }
    // width stays 0 unless --size was parsed, so it tells whether --size was given.
    if (width == 0 || truth_path.empty() || output_path.empty())
        fail("--size, --truth and --output are needed (see --help)!");
    judge::Clip truth;
    judge::Clip output;
    std::string error;
    // Short-circuit order: the output is not read when the truth fails, and error holds the
    // message of whichever read failed.
    if (!judge::read_clip(truth_path, width, height, truth, error) ||
        !judge::read_clip(output_path, width, height, output, error))
        fail(error + "!");
    const judge::Report r = judge::judge(truth, output, band, limit);
    std::printf("FRAMES=%d\nPICTURES=%d\nEXACT=%d\nMATCHED=%d\nREPEATED=%d\nMISSING=%d\n", r.frames, r.pictures,
                r.exact, r.matched_frames, r.repeated, r.missing);
    // OUTSIDE_EXACT is 100 * matched / frames, so 48 matched of 60 frames prints 80.0; an empty
    // output prints 0.0 instead of dividing by zero.
    std::printf("OUTSIDE_EXACT=%.1f\nCOMB=%.2f\nCOMBED_FRAMES=%d\nWORST_EXCESS=%.2f\n",
                r.frames > 0 ? 100.0 * r.matched_frames / r.frames : 0.0, r.band_comb, r.combed_frames,
                r.worst_excess);
    return 0;
}

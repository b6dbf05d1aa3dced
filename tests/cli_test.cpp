// The command line as a user meets it: every outcome of the driver, with
// standard output, standard error and exit status compared byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/run.h"

namespace {

// The fixed text printed before any module list; the full-help test compares the start of its
// output with it byte for byte.
const std::string kUsage =
    "dulm 0.1 - a video filter pipeline for cartoon material\n"
    "Made by the dulm developers.\n"
    "\n"
    "Call: dulm -i in[:arg] -o out[:arg] [-f filter[@frames][:arg] ...] [options]\n"
    "  or: dulm -h [-i in ...] [-o out ...] [-f filter ...] [options]\n"
    "  or: dulm --full-help [options]\n"
    "\n"
    "SYNTAX:\n"
    "in - specifies an input module (i.e., 420p).\n"
    "out - specifies an output module (i.e., null).\n"
    "filter - specifies a filter module (i.e., timecode).\n"
    "arg - presents a list of module parameters in the form:\n"
    "    name1=value1,name2=value2 and so on.\n"
    "    If a value is 1, it may be omitted (name2 means name2=1).\n"
    "frames - presents a list of frame ranges in the form: f1-f2,f3-f4 and so on.\n"
    "    The frame numbering starts from 1, ranges are inclusive\n"
    "    (11-20 means process 10 frames including frames 11 and 20).\n"
    "    The 1-frame range may be specified with a single number\n"
    "    (11-11 is equal to just 11).\n"
    "    The frames are counted for each filter individually, so if some filter\n"
    "    in the chain changes a frame rate (adds or drops frames)\n"
    "    the frame numbering will be shifted. I.e., after an inverse telecine filter\n"
    "    the 30th frame becomes the 24th frame for consecutive filters.\n"
    "\n"
    "Full dulm command line may look like this:\n"
    "dulm -i 420p:w=640,h=480 -o 420p -f dodavorad:demo -f timecode@100-200:x=10,y=10\n"
    "\n"
    "OPTIONS:\n"
    "-h|--help - display this help text.\n"
    "    If you need a help for specific module, add the module specification\n"
    "    to the command line: dulm -h -o 420p -o null -f timecode\n"
    "--full-help|--fullhelp|--full_help - display the help for all modules.\n"
    "-l|--log log_file - log all messages to a file.\n"
    "-i|--input in[:arg] - select the input module. This is a mandatory option.\n"
    "-o|--output out[:arg] - select the output module. This is a mandatory option.\n"
    "-f|--filter filter[@frames][:arg] - append the filter module\n"
    "    to a filter chain. This option may be used multiple times.\n"
    "-t|--test - initialize the filter chain, but don't process any input.\n"
    "\n";

// What -h prints when no module or only unknown ones are named: the usage, then one line per
// module under its kind; 420p and y4m appear as both input and output.
const std::string kShortHelp = kUsage +
                               "INPUT MODULES:\n"
                               "420p: Import raw frames in the planar 420p color space\n"
                               "y4m: Import a YUV4MPEG2 stream of 420p frames\n"
                               "\n"
                               "OUTPUT MODULES:\n"
                               "null: Dummy export module, just outputs video parameters\n"
                               "420p: Export raw frames in the planar 420p color space\n"
                               "y4m: Export a YUV4MPEG2 stream of 420p frames\n"
                               "probe: Tell what the clip is and which filters restore it\n"
                               "\n"
                               "FILTER MODULES:\n"
                               "timecode: Embed current frame number into the frame\n"
                               "reil: Change the chroma planes upsampling method\n"
                               "vivezave: Cartoon-oriented inverse telecine filter\n"
                               "dodavorad: Cartoon-oriented denoise filter\n"
                               "rodizirer: Cartoon-oriented area based deinterlace filter\n"
                               "\n";

// The null export's help block; it follows the short help when -o null is named, and the full help
// carries it too.
const std::string kNullHelp =
    "** null: Dummy export module, just outputs video parameters\n"
    "- Author: the dulm developers\n"
    "- Version: 0.1\n"
    "    This module is useful for scripting.\n"
    "\n";

// What the null export prints under -t for 420p:w=640,h=480; with no rate given, FPS=25 and
// FPS_DIV=1.
const std::string kParamLines = "WIDTH=640\nHEIGHT=480\nFPS=25\nFPS_DIV=1\n";

// One driver run and all it must give back; an empty string requires empty output.
struct CliCase {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

}  // namespace

TEST(Cli, Outcomes)
{
    // Row by row: with no options the short help still goes out beside the error; after -h a bad
    // later option keeps the help but makes the status 1, while an unknown module only adds an
    // error; an option and its value must be separate arguments, so -i420p and --input=420p are
    // refused; a range on an export is refused and then the name fails its lookup; 420p without a
    // size fails at init with 0 x 0; -t prints only the parameter lines, may repeat, and a later
    // -i or -o replaces the earlier one.
    const CliCase cases[] = {
        {{}, kShortHelp, "[dulm] Error: Missing mandatory options!\n", 1},
        {{"-i", "420p", "-l"}, "", "[dulm] Error: Missing log file name!\n", 1},
        {{"-i", "420p", "--log"}, "", "[dulm] Error: Missing log file name!\n", 1},
        {{"-l", "/nonexistent-dir/run.log", "-h"}, "",
         "[dulm_set_log] Error: Can't create log file '/nonexistent-dir/run.log'!\n", 1},
        {{"-h"}, kShortHelp, "", 0},
        {{"--help", "-o", "null"}, kShortHelp + kNullHelp, "", 0},
        {{"-h", "-f", "nosuch"}, kShortHelp, "[dulm_help_filter] Error: Unknown module: 'nosuch'!\n", 0},
        {{"-h", "-h"}, kShortHelp, "[dulm] Error: Invalid option: '-h'!\n", 1},
        {{"-h", "-x"}, kShortHelp, "[dulm] Error: Invalid option: '-x'!\n", 1},
        {{"-h", "-o"}, kShortHelp, "[dulm] Error: Missing output module name!\n", 1},
        {{"-i420p"}, "", "[dulm] Error: Invalid option: '-i420p'!\n", 1},
        {{"--input=420p"}, "", "[dulm] Error: Invalid option: '--input=420p'!\n", 1},
        {{"-o", "null", "-i"}, "", "[dulm] Error: Missing input module name!\n", 1},
        {{"-i", "420p", "--output"}, "", "[dulm] Error: Missing output module name!\n", 1},
        {{"-i", "420p", "-f"}, "", "[dulm] Error: Missing filter module name!\n", 1},
        {{"-i", "420p", "-o", "null", "extra"}, "", "[dulm] Error: Invalid option: 'extra'!\n", 1},
        {{"-f", "-x"}, "",
         "[dulm_create_filter] Error: Unknown filter module: '-x'!\n"
         "  The filter modules are: timecode, reil, vivezave, dodavorad and rodizirer.\n",
         1},
        {{"-i", "nosuch", "-o", "null"}, "",
         "[dulm_create_import] Error: Unknown import module: 'nosuch'!\n  The import modules are: 420p and y4m.\n", 1},
        {{"-o", "420p@1", "-i", "420p"}, "",
         "[create_module] Error: Range can't be used here: '420p@1'!\n"
         "[dulm_create_export] Error: Unknown export module: '420p@1'!\n",
         1},
        {{"-i", "420p:w=640,h=480"}, "", "[dulm_init] Error: Missing export module!\n", 1},
        {{"-o", "null"}, "", "[dulm_init] Error: Missing import module!\n", 1},
        {{"-i", "420p", "-o", "null"}, "",
         "[420p] Error: Incorrect frame size: 0 x 0 !\n[dulm_init] Error: Init failed on '420p'!\n", 1},
        {{"-i", "420p:w=640,h=480,q=1", "-o", "null"}, "",
         "[420p] Error: Unknown parameter: 'q'\n  The parameters are: w, h, il, mpeg1, fps and fps_div.\n"
         "[dulm_init] Error: Init failed on '420p'!\n",
         1},
        {{"-t", "-i", "420p:w=640,h=480", "-o", "null"}, kParamLines, "", 0},
        {{"-o", "null", "-t", "-t", "--test", "-i", "420p:w=640,h=480"}, kParamLines, "", 0},
        {{"-i", "420p:w=2,h=2", "-o", "null", "-i", "420p:w=640,h=480", "-t"}, kParamLines, "", 0},
        {{"-i", "420p:w=640,h=480", "-o", "420p", "-o", "null", "-t"}, kParamLines, "", 0},
    };
    // The arguments joined with blanks label each failed expectation, so a failing row can be told
    // apart.
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        const RunResult r = run_dulm(c.args);
        EXPECT_EQ(r.out, c.out) << joined;
        EXPECT_EQ(r.err, c.err) << joined;
        EXPECT_EQ(r.status, c.status) << joined;
    }
}

// With --full-help first, the invalid -x, a second -h and a -i with no value give no error and
// status 0.
TEST(Cli, FullHelpIgnoresEverythingElse)
{
    const RunResult r = run_dulm({"--full-help", "-x", "-h", "-i"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, kUsage.size()), kUsage);
    const std::string rest = r.out.substr(kUsage.size());
    // 27 bytes: the 18 of the input heading, two line ends and the 7 of "** 420p", so the first
    // input module's block follows the heading directly.
    EXPECT_EQ(rest.substr(0, 27), "*** INPUT MODULES:\n\n** 420p");
    // The null block appears whole right after the output heading, followed at once by the 420p
    // export's block.
    EXPECT_NE(rest.find("*** OUTPUT MODULES:\n\n" + kNullHelp + "** 420p: Export"), std::string::npos);
    EXPECT_NE(rest.find("*** FILTER MODULES:\n\n"), std::string::npos);
    for (const char* alias : {"--fullhelp", "--full_help"})
        EXPECT_EQ(run_dulm({alias}).out, r.out);
}

TEST(Cli, LogFileTakesHelpAndMessages)
{
    const std::string dir = make_temp_dir();
    // Runs in a fresh directory so the relative log name lands there; with -l the help goes only
    // to the file, leaving standard output and error empty.
    RunResult r = run_dulm({"-l", "run.log", "-h", "-o", "null"}, {}, {}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir + "/run.log"), kShortHelp + kNullHelp);

    // The log is truncated; errors go to both; null's lines stay on stdout.
    r = run_dulm({"-i", "420p:w=640,h=480", "--log", "run.log", "-o", "null", "-f", "nosuch"}, {}, {}, dir);
    // The log afterwards holds only this run's error, so the file is truncated rather than
    // appended to; the error still reaches standard error as well.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "[dulm_create_filter] Error: Unknown filter module: 'nosuch'!\n"
              "  The filter modules are: timecode, reil, vivezave, dodavorad and rodizirer.\n");
    EXPECT_EQ(read_file(dir + "/run.log"), r.err);

    r = run_dulm({"-t", "-l", "run.log", "-i", "420p:w=640,h=480", "-o", "null"}, {}, {}, dir);
    // Under -t the null export's parameter lines stay on standard output and the freshly truncated
    // log remains empty.
    EXPECT_EQ(r.out, kParamLines);
    EXPECT_EQ(read_file(dir + "/run.log"), "");
}

TEST(Cli, LogOptionTakesTheNextArgumentWhateverItIs)
{
    const std::string dir = make_temp_dir();
    // -l takes "-i" as the file name, so 420p stands alone and is refused; the file named -i
    // receives that error.
    const RunResult r = run_dulm({"-l", "-i", "420p"}, {}, {}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "[dulm] Error: Invalid option: '420p'!\n");
    EXPECT_EQ(read_file(dir + "/-i"), r.err);

    // Only the first -l is taken; the second is an invalid option.
    const RunResult twice = run_dulm({"-l", "a.log", "-l", "b.log"}, {}, {}, dir);
    // Only the first -l is taken; the second is refused as an invalid option.
    EXPECT_EQ(twice.err, "[dulm] Error: Invalid option: '-l'!\n");
    EXPECT_EQ(twice.status, 1);
}

TEST(Cli, VersionPrintsNameAndVersion)
{
    const RunResult r = run_dulm({"--version"});
    EXPECT_EQ(r.out, "dulm 0.1\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Cli, ProgressLineOnlyOnATerminal)
{
    // Standard error is a file here: nothing but messages on it.
    const std::string frames(3 * 64 * 48 * 3 / 2, '\x80');
    // Three 64x48 4:2:0 frames of 4608 bytes each (3072 luma plus half that for chroma); with
    // standard error a file, the run must leave it empty.
    const RunResult plain = run_dulm({"-i", "420p:w=64,h=48", "-o", "420p"}, frames);
    EXPECT_EQ(plain.err, "");
    // On a terminal (script gives the program one), one line redrawn in
    // place and ended with a line end; with the total and the time left
    // when a regular file's size or the stream header (XLENGTH) tells them.
    if (access("/usr/bin/script", X_OK) != 0)
        GTEST_SKIP() << "script(1) is not installed";
    // The raw frames as a regular file, redirected in, so its size can give the total.
    const std::string raw = temp_path("progress-raw");
    write_file(raw, frames);
    // The same three frames as a YUV4MPEG2 stream, each after a FRAME line; through a pipe only
    // XLENGTH=3 in the header can give the total.
    std::string y4m = "YUV4MPEG2 W64 H48 F25:1 XLENGTH=3\n";
    for (int i = 0; i < 3; ++i)
        y4m += "FRAME\n" + frames.substr(0, 64 * 48 * 3 / 2);
    const std::string tagged = temp_path("progress-y4m");
    write_file(tagged, y4m);
    const std::string dulm = std::string(DULM_TEST_EMULATOR) + " " + DULM_BINARY;
    const struct {
        std::string command;
        std::string line;
    } cases[] = {
        {dulm + " -i 420p:w=64,h=48 -o null < " + raw, "\rframes read: 3 of 3, written: 3, "},
        {"cat " + raw + " | " + dulm + " -i 420p:w=64,h=48 -o null", "\rframes read: 3, written: 3, "},
        {"cat " + tagged + " | " + dulm + " -i y4m -o null", "\rframes read: 3 of 3, written: 3, "},
    };
    for (const auto& c : cases) {
        // script -c gives the command a terminal; -q drops script's own messages, -e returns the
        // command's status, and /dev/null discards the typescript.
        const RunResult tty = run_host_program("/usr/bin/script", {"-q", "-e", "-c", c.command, "/dev/null"});
        EXPECT_EQ(tty.status, 0) << tty.err;
        // The progress line begins with a carriage return; the expected start fixes the counts and
        // wording up to the elapsed time.
        const std::size_t at = tty.out.find(c.line);
        ASSERT_NE(at, std::string::npos) << c.command << "\n" << tty.out;
        const std::size_t end = tty.out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = tty.out.substr(at, end - at);
        const bool with_total = c.line.find(" of ") != std::string::npos;
        // Time left appears only when a total is known; three small frames leave 0:00.
        EXPECT_EQ(line.find(" elapsed, 0:00 left") != std::string::npos, with_total) << line;
        // The null export's report with the frame count reaches the terminal too.
        EXPECT_NE(tty.out.find("FRAMES=3"), std::string::npos) << tty.out;
        // The output ends with a line end, so the redrawn progress line is closed.
        EXPECT_EQ(tty.out.back(), '\n');
    }
}

// Each case fails with status 1: the usual error line, then a line saying what to do, then for
// init failures the line naming the module.
TEST(Cli, ErrorsSayHowToFixThem)
{
    // The first line is the error as ever; the second says what to do.
    const std::string init_failed = "[dulm_init] Error: Init failed on ";
    // 482 is not a multiple of 4, so interlaced frames of that height are refused, with y4m's It
    // header asking for interlaced chroma; the 29-byte header has no line end, so the input ends
    // inside it, and 100 bytes not starting with the signature are refused as another kind of
    // stream.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string err;
    } cases[] = {
        {{"-t", "-i", "420p:w=720,h=480,fps=30000/1001", "-o", "null"}, "",
         "[420p] Error: Bad parameter value: 'fps=30000/1001'\n"
         "  Write a rate as two whole numbers: fps=30000,fps_div=1001.\n" +
             init_failed + "'420p'!\n"},
        {{"-t", "-i", "420p:w=720,h=482", "-o", "null"}, "",
         "[420p] Error: Height of interlaced frame must be multiple of 4: height=482 !\n"
         "  If the chroma is progressive, add il=0 to the import's parameters.\n" +
             init_failed + "'420p'!\n"},
        {{"-i", "y4m", "-o", "null"}, "YUV4MPEG2 W720 H482 F25:1 It\n",
         "[y4m] Error: Height of interlaced frame must be multiple of 4: height=482 !\n"
         "  If the chroma is progressive, add il=0 to the import's parameters.\n" +
             init_failed + "'y4m'!\n"},
        {{"-t", "-i", "420p:w=720,h=480", "-f", "vivzave", "-o", "null"}, "",
         "[dulm_create_filter] Error: Unknown filter module: 'vivzave'!\n  Did you mean vivezave?\n"},
        {{"-t", "-i", "420p:w=720,h=480", "-f", "y4m", "-o", "null"}, "",
         "[dulm_create_filter] Error: Unknown filter module: 'y4m'!\n  y4m is not a filter module: -i y4m or -o y4m.\n"},
        {{"-t", "-i", "420p:w=720,h=480", "-o", "vivezave"}, "",
         "[dulm_create_export] Error: Unknown export module: 'vivezave'!\n"
         "  vivezave is not an export module: -f vivezave.\n"},
        {{"-t", "-i", "420p:w=720,h=480", "-f", "dodavorad:denose=3", "-o", "null"}, "",
         "[dodavorad] Error: Unknown parameter: 'denose'\n  Did you mean denoise?\n" + init_failed + "'dodavorad'!\n"},
        {{"clip.mkv", "-i", "y4m", "-o", "y4m"}, "",
         "[dulm] Error: Invalid option: 'clip.mkv'!\n"
         "  dulm reads standard input and writes standard output, not files: ffmpeg -i clip.mkv -f yuv4mpegpipe "
         "-pix_fmt yuv420p - | dulm -i y4m ... -o y4m | ffmpeg -i - OUTPUT\n"},
        {{"-i", "clip.mkv", "-o", "y4m"}, "",
         "[dulm_create_import] Error: Unknown import module: 'clip.mkv'!\n"
         "  dulm reads the video from standard input: ffmpeg -i clip.mkv -f yuv4mpegpipe -pix_fmt yuv420p - | dulm "
         "-i y4m ...\n"},
        {{"-i", "y4m", "-o", "out/restored.mkv"}, "",
         "[dulm_create_export] Error: Unknown export module: 'out/restored.mkv'!\n"
         "  dulm writes the video to standard output: dulm ... -o y4m | ffmpeg -i - out/restored.mkv\n"},
        {{"-i", "y4m", "-o", "null"}, std::string(100, '\x1a'),
         "[y4m] Error: The input is not a YUV4MPEG2 stream (it does not begin with \"YUV4MPEG2\")!\n"
         "  Make one with ffmpeg first (ffmpeg -i INPUT -f yuv4mpegpipe -pix_fmt yuv420p -), or read raw frames "
         "with -i 420p.\n" +
             init_failed + "'y4m'!\n"},
        {{"-i", "y4m", "-o", "null"}, "YUV4MPEG2 W720 H480 F30000:10",
         "[y4m] Error: The input ended inside the stream header, after 29 bytes: 'YUV4MPEG2 W720 H480 "
         "F30000:10'!\n" +
             init_failed + "'y4m'!\n"},
    };
    // c.args[1] labels failures: the module spec in most rows, -i in the row starting with
    // clip.mkv.
    for (const auto& c : cases) {
        const RunResult r = run_dulm(c.args, c.input);
        EXPECT_EQ(r.err, c.err) << c.args[1];
        EXPECT_EQ(r.status, 1) << c.args[1];
    }
}

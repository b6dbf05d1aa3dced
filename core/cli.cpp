/*
 * Parses the command line into either help output or a filter chain, then runs the chain and turns
 * the outcome into the exit status. The log, version, full-help and help options are looked for
 * anywhere in argv before the main scan. Handled arguments are blanked to empty strings, so the
 * scan over -i, -o, -f and -t skips them. Each option spelling maps to a code, and the code picks
 * its description in the usage text and, for module options, the help printer or chain adder.
 * Every exit after the log is set goes through finish_with, which releases the chain and closes
 * the log.
 */
#include "core/cli.h"

#include <cstdio>
#include <cstring>

#include "core/chain.h"
#include "core/help.h"
#include "core/hints.h"
#include "core/interrupt.h"
#include "core/log.h"
#include "core/registry.h"

namespace {

// Each code indexes kDescriptions and the counts in print_options; kCodeCount sizes both.
enum OptionCode {
    kHelp = 0,
    kFullHelp = 1,
    kInput = 2,
    kOutput = 3,
    kFilter = 4,
    kLog = 5,
    kTest = 6,
    kCodeCount = 7,
};

struct Option {
    const char* text;
    int code;
};

// Each table ends with a null text, which stops every loop over it.
constexpr Option kLogTable[] = {{"-l", kLog}, {"--log", kLog}, {nullptr, -1}};
constexpr Option kFullHelpTable[] = {
    {"--full-help", kFullHelp}, {"--fullhelp", kFullHelp}, {"--full_help", kFullHelp}, {nullptr, -1}};
constexpr Option kHelpTable[] = {{"-h", kHelp}, {"--help", kHelp}, {nullptr, -1}};
// --version stands apart from the option codes the usage text lists: it
// only prints the version.
constexpr Option kVersionTable[] = {{"--version", 0}, {nullptr, -1}};
// Only these options are accepted in the main scan; any other argument there must be blank or the
// run fails.
constexpr Option kMainTable[] = {
    {"-i", kInput}, {"--input", kInput}, {"-o", kOutput}, {"--output", kOutput},
    {"-f", kFilter}, {"--filter", kFilter}, {"-t", kTest}, {"--test", kTest}, {nullptr, -1}};

constexpr const char* kDescriptions[kCodeCount] = {
    (" - display this help text.\n"
     "    If you need a help for specific module, add the module specification\n"
     "    to the command line: dulm -h -o 420p -o null -f timecode\n"),
    " - display the help for all modules.\n",
    " in[:arg] - select the input module. This is a mandatory option.\n",
    " out[:arg] - select the output module. This is a mandatory option.\n",
    (" filter[@frames][:arg] - append the filter module\n"
     "    to a filter chain. This option may be used multiple times.\n"),
    " log_file - log all messages to a file.\n",
    " - initialize the filter chain, but don't process any input.\n",
};

constexpr const char* kUsageBlocks[] = {
    "dulm 0.1 - a video filter pipeline for cartoon material\n",
    ("Made by the dulm developers.\n"
     "\nCall: dulm -i in[:arg] -o out[:arg] [-f filter[@frames][:arg] ...] [options]\n"
     "  or: dulm -h [-i in ...] [-o out ...] [-f filter ...] [options]\n"
     "  or: dulm --full-help [options]\n\n"),
    ("SYNTAX:\n"
     "in - specifies an input module (i.e., 420p).\n"
     "out - specifies an output module (i.e., null).\n"
     "filter - specifies a filter module (i.e., timecode).\n"
     "arg - presents a list of module parameters in the form:\n"
     "    name1=value1,name2=value2 and so on.\n"
     "    If a value is 1, it may be omitted (name2 means name2=1).\n"
     "frames - presents a list of frame ranges in the form: f1-f2,f3-f4 and so on.\n"),
    ("    The frame numbering starts from 1, ranges are inclusive\n"
     "    (11-20 means process 10 frames including frames 11 and 20).\n"
     "    The 1-frame range may be specified with a single number\n"
     "    (11-11 is equal to just 11).\n"
     "    The frames are counted for each filter individually, so if some filter\n"
     "    in the chain changes a frame rate (adds or drops frames)\n"
     "    the frame numbering will be shifted. I.e., after an inverse telecine filter\n"
     "    the 30th frame becomes the 24th frame for consecutive filters.\n\n"),
    ("Full dulm command line may look like this:\n"
     "dulm -i 420p:w=640,h=480 -o 420p -f dodavorad:demo -f timecode@100-200:x=10,y=10\n\n"),
};

// Position of the first argument equal to an option of the table, or -1.
int find_option(const Option* table, int argc, char** argv)
{
    // Goes argument by argument from the first after the program name, so the earliest matching
    // position wins: for `dulm -i a -h` with kHelpTable the result is 3.
    for (int i = 1; i < argc; ++i) {
        for (const Option* o = table; o->text != nullptr; ++o) {
            if (std::strcmp(argv[i], o->text) == 0)
                return i;
        }
    }
    return -1;
}

const Option* match_option(const Option* table, const char* arg)
{
    for (const Option* o = table; o->text != nullptr; ++o) {
        if (std::strcmp(arg, o->text) == 0)
            return o;
    }
    return nullptr;
}

void print_options(const Option* table)
{
    // Aliases are grouped by code and printed in code order, not table order: kHelpTable gives the
    // single line `-h|--help - display this help text.`, and a code with no alias in the table
    // prints nothing.
    int counts[kCodeCount] = {};
    for (const Option* o = table; o->text != nullptr; ++o)
        counts[o->code] += 1;
    for (int code = 0; code < kCodeCount; ++code) {
        if (counts[code] == 0)
            continue;
        bool first = true;
        for (const Option* o = table; o->text != nullptr; ++o) {
            if (o->code != code)
                continue;
            if (!first)
                log_print("|");
            log_print("%s", o->text);
            first = false;
        }
        log_print("%s", kDescriptions[code]);
    }
}

void print_usage()
{
    for (const char* block : kUsageBlocks)
        log_print("%s", block);
    log_print("OPTIONS:\n");
    print_options(kHelpTable);
    print_options(kFullHelpTable);
    print_options(kLogTable);
    print_options(kMainTable);
    log_print("\n");
}

void print_short_help()
{
    print_usage();
    log_print("INPUT MODULES:\n");
    list_modules(&import_registry, HelpMode::brief);
    log_print("\nOUTPUT MODULES:\n");
    list_modules(&export_registry, HelpMode::brief);
    log_print("\nFILTER MODULES:\n");
    list_modules(&filter_registry, HelpMode::brief);
    log_print("\n");
}

void print_full_help()
{
    print_usage();
    log_print("*** INPUT MODULES:\n\n");
    list_modules(&import_registry, HelpMode::full);
    log_print("*** OUTPUT MODULES:\n\n");
    list_modules(&export_registry, HelpMode::full);
    log_print("*** FILTER MODULES:\n\n");
    list_modules(&filter_registry, HelpMode::full);
}

// What the run wrote to standard output besides video: help and usage text,
// whose failed writes the driver reports itself.
enum class Printed { nothing, help };

// Releases the chain and the log; a help text or a log that could not be
// written fails the run.
int finish_with(Chain* chain, int status, Printed printed = Printed::nothing)
{
    // dulm_destroy returns at once on a null chain, so the help paths pass nullptr.
    dulm_destroy(chain);
    // Either check can only replace the status with 1; a status that is already failing stays
    // failing.
    if (printed == Printed::help && dulm_check_printed() == 0)
        status = 1;
    if (dulm_close_log() == 0)
        status = 1;
    return status;
}

struct ModuleOption {
    const char* kind;
    void (*help)(const char* spec);
    int (*add)(Chain* chain, const char* spec);
};

// Only the input, output and filter codes have module kinds; the statics keep the returned
// pointers valid after the call.
const ModuleOption* module_option(int code)
{
    static constexpr ModuleOption input = {"input", dulm_help_import, dulm_add_import};
    static constexpr ModuleOption output = {"output", dulm_help_export, dulm_add_export};
    static constexpr ModuleOption filter = {"filter", dulm_help_filter, dulm_add_filter};
    switch (code) {
    case kInput: return &input;
    case kOutput: return &output;
    case kFilter: return &filter;
    default: return nullptr;
    }
}

}  // namespace

int dulm_main(int argc, char** argv)
{
    register_modules();

    // Without any argument the short help is printed and the run fails.
    if (argc < 2) {
        log_error("[%s] Error: Missing mandatory options!\n", "dulm");
        print_short_help();
        return finish_with(nullptr, 1, Printed::help);
    }

    const int log_at = find_option(kLogTable, argc, argv);
    if (log_at >= 0) {
        if (log_at + 1 >= argc) {
            log_error("[%s] Error: Missing log file name!\n", "dulm");
            return 1;
        }
        if (dulm_set_log(argv[log_at + 1]) == 0)
            return 1;
        // Blanking the first byte turns both arguments into empty strings that the main scan
        // skips.
        argv[log_at][0] = '\0';
        argv[log_at + 1][0] = '\0';
    }

    // Version is checked before full help, and full help before help, so `--version` wins when
    // several are given; each of the first two ends the run before any chain is made.
    if (find_option(kVersionTable, argc, argv) >= 0) {
        log_print("dulm %s\n", kModuleVersion);
        return finish_with(nullptr, 0, Printed::help);
    }

    if (find_option(kFullHelpTable, argc, argv) >= 0) {
        print_full_help();
        return finish_with(nullptr, 0, Printed::help);
    }

    Chain* chain = nullptr;
    const int help_at = find_option(kHelpTable, argc, argv);
    const bool help_mode = help_at >= 0;
    // In help mode no chain is created, and module options print help for their module instead of
    // adding it.
    if (help_mode) {
        print_short_help();
        argv[help_at][0] = '\0';
    } else {
        chain = dulm_create();
    }

    bool test_mode = false;
    for (int i = 1; i < argc; ++i) {
        const Option* option = match_option(kMainTable, argv[i]);
        if (option == nullptr) {
            // Blanked arguments, and any argument that was empty to begin with, are skipped.
            if (argv[i][0] == '\0')
                continue;
            log_error("[%s] Error: Invalid option: '%s'!\n", "dulm", argv[i]);
            if (looks_like_file_name(argv[i]))
                hint_file_argument(argv[i]);
            return finish_with(chain, 1, help_mode ? Printed::help : Printed::nothing);
        }
        // The test flag takes no value and may stand anywhere among the module options.
        if (option->code == kTest) {
            test_mode = true;
            continue;
        }
        // Never null here: kTest is handled above and kMainTable holds only input, output and
        // filter codes besides it.
        const ModuleOption* kind = module_option(option->code);
        if (i + 1 >= argc) {
            log_error("[%s] Error: Missing %s module name!\n", "dulm", kind->kind);
            return finish_with(chain, 1, help_mode ? Printed::help : Printed::nothing);
        }
        // The spec is the following argument, consumed here so the loop does not read it as an
        // option.
        ++i;
        if (help_mode)
            kind->help(argv[i]);
        else if (kind->add(chain, argv[i]) == 0)
            return finish_with(chain, 1);
    }

    if (help_mode)
        return finish_with(nullptr, 0, Printed::help);
    // Init checks that the chain starts with an import and ends with an export, so a missing -i or
    // -o fails here.
    if (dulm_init(chain) == 0)
        return finish_with(chain, 1);
    // Test mode stops after initialisation; the chain is released without running or closing its
    // modules.
    if (test_mode)
        return finish_with(chain, 0);
    const int ok = dulm_run(chain);
    // An interrupted run ends with the status of a process the signal ended.
    const int signal = dulm_interrupted();
    // A signal number n gives 128 + n, e.g. 130 for SIGINT (2); otherwise 0 for a complete run and
    // 1 for a failed one.
    return finish_with(chain, signal != 0 ? 128 + signal : ok != 0 ? 0 : 1);
}

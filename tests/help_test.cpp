/*
 * Checks the help text byte for byte: a fixture registers the test modules before each test, and
 * full_module_help captures the log while a callback drives the full-mode HelpOps table, so each
 * test compares one captured string. Module headers, the three parameter kinds with their ranges,
 * values and labels, the fallbacks when help is absent, brief mode, lookup errors and
 * print_indent's line indenting are each pinned to exact text. Because the help goes through the
 * log, every expectation includes its newlines and four-space indents exactly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/help.h"
#include "tests/support/capture.h"
#include "tests/support/test_modules.h"

namespace {

// Registers the test modules before each test, so the registries that the help lookups search hold
// them.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override { register_test_modules(); }
};

// The capture exists before the call and is read before it goes out of scope, so the text holds
// exactly what the full-mode ops printed.
std::string full_module_help(void (*call)(const HelpOps*))
{
    CapturedLog log;
    call(help_ops(HelpMode::full));
    return log.text();
}

}  // namespace

TEST_F(HelpTest, NullExportFullAndBrief)
{
    CapturedLog log;
    // Full help: the description line, author and version, then the extra text indented four
    // spaces and a closing blank line.
    dulm_help_export("null");
    EXPECT_EQ(log.text(),
              "** null: Dummy export module, just outputs video parameters\n"
              "- Author: the dulm developers\n"
              "- Version: 0.1\n"
              "    This module is useful for scripting.\n"
              "\n");
    CapturedLog brief;
    // Only the first 57 characters are checked: null's brief line with its newline is 57 long, and
    // the lines of later modules are left out.
    list_modules(&export_registry, HelpMode::brief);
    EXPECT_EQ(brief.text().substr(0, 57), "null: Dummy export module, just outputs video parameters\n");
}

TEST_F(HelpTest, IntegerParameterExample)
{
    EXPECT_EQ(full_module_help([](const HelpOps* ops) {
                  // A maximum of INT_MAX is shown as "oo"; the next case shows INT_MIN as "-oo".
                  ops->int_param("w", "Frame width", "The frame width must be even.", 0, 2, INT_MAX);
              }),
              "  * w: Frame width\n"
              "  - Value range: 2 ... oo\n"
              "  - Default: 0\n"
              "    The frame width must be even.\n");
    // An empty extra text adds no indented line after the default.
    EXPECT_EQ(full_module_help([](const HelpOps* ops) { ops->int_param("x", "X", "", 8, INT_MIN, 12192); }),
              "  * x: X\n  - Value range: -oo ... 12192\n  - Default: 8\n");
}

TEST_F(HelpTest, BooleanParameterExample)
{
    EXPECT_EQ(full_module_help([](const HelpOps* ops) {
                  // Each label follows its value, 0 or 1, on its own indented line.
                  ops->bool_param("il", "Interlacing mode of chroma planes", "", 1, "- use progressive upsampling;",
                                  "- use interlaced upsampling.");
              }),
              "  * il: Interlacing mode of chroma planes\n"
              "  - Values: 0, 1\n"
              "  - Default: 1\n"
              "    0 - use progressive upsampling;\n"
              "    1 - use interlaced upsampling.\n");
}

TEST_F(HelpTest, EnumerationLabels)
{
    // Empty or absent labels are not listed; a label ending in a line end
    // gets no second one; the values line lists every value.
    EXPECT_EQ(full_module_help([](const HelpOps* ops) {
                  // After the default (1) comes the number of value/label pairs (4), then the
                  // pairs; the extra text "Two\nlines" is indented line by line.
                  ops->enum_param("m", "Mode", "Two\nlines", 1, 4, 0, "", 1, "one\n", 2, nullptr, 3, "three");
              }),
              "  * m: Mode\n"
              "  - Values: 0, 1, 2, 3\n"
              "  - Default: 1\n"
              "    Two\n"
              "    lines\n"
              "    1 one\n"
              "    3 three\n");
    // With zero pairs the values line ends right after "Values: ".
    EXPECT_EQ(full_module_help([](const HelpOps* ops) { ops->enum_param("e", "Empty", "", 0, 0); }),
              "  * e: Empty\n  - Values: \n  - Default: 0\n");
}

TEST_F(HelpTest, ModuleWithoutHelpFallsBack)
{
    CapturedLog log;
    // Without help the whole spec, parameters included, stands as the name, and dashes fill the
    // description, author and version.
    dulm_help_filter("t_rec:x=1");
    EXPECT_EQ(log.text(),
              "** t_rec:x=1: -\n"
              "- Author: -\n"
              "- Version: -\n"
              "\n"
              "\n");
}

TEST_F(HelpTest, ParametersWithoutHelpShowOnlyTheirDefault)
{
    // The second field is the default; a null help callback leaves "-" for the description and no
    // range line.
    static constexpr ParamDesc params[] = {{"a", 3, 0, nullptr}, {nullptr, 0, 0, nullptr}};
    static constexpr ParamDesc none[] = {{nullptr, 0, 0, nullptr}};
    EXPECT_EQ(full_module_help([](const HelpOps* ops) { ops->module("m", "1", "me", "Desc", "Extra\n", params); }),
              "** m: Desc\n"
              "- Author: me\n"
              "- Version: 1\n"
              "    Extra\n"
              "  Parameters:\n"
              "  * a: -\n"
              "  - Default: 3\n"
              "\n");
    // An empty table still prints the "Parameters:" heading, and an empty extra text adds no line.
    EXPECT_EQ(full_module_help([](const HelpOps* ops) { ops->module("m", "1", "me", "Desc", "", none); }),
              "** m: Desc\n- Author: me\n- Version: 1\n  Parameters:\n\n");
}

TEST_F(HelpTest, BriefTablePrintsOneLinePerModuleOnly)
{
    CapturedLog log;
    const HelpOps* ops = help_ops(HelpMode::brief);
    // In brief mode every call but module prints nothing; module prints only "name: description".
    ops->print("%s", "ignored");
    ops->module("m", "1", "me", "Desc", "Extra", nullptr);
    ops->params_header();
    ops->int_param("a", "b", "c", 1, 2, 3);
    ops->bool_param("a", "b", "c", 1, "x", "y");
    ops->enum_param("a", "b", "c", 1, 1, 5, "five");
    ops->end();
    EXPECT_EQ(log.text(), "m: Desc\n");
}

TEST_F(HelpTest, UnknownModule)
{
    CapturedLog log;
    // Each error is tagged with the function that reports it; ":x" draws both the empty-name and
    // the unknown-module errors, and the quoted spec keeps its "@3" and parameters.
    dulm_help_filter("nosuch@3:x=1");
    dulm_help_import(":x");
    EXPECT_EQ(log.text(),
              "[dulm_help_filter] Error: Unknown module: 'nosuch@3:x=1'!\n"
              "[dulm_help_import] Error: Empty module name: ':x'!\n"
              "[dulm_help_import] Error: Unknown module: ':x'!\n");
}

TEST_F(HelpTest, PrintIndent)
{
    struct Case {
        const char* text;
        const char* printed;
    };
    // Each line gets four spaces and a single newline: a final newline adds no empty line, inner
    // empty lines are kept, and empty text prints nothing.
    for (const Case c : {Case{"", ""}, Case{"a", "    a\n"}, Case{"a\n", "    a\n"}, Case{"a\nb", "    a\n    b\n"},
                         Case{"\n\nx\n", "    \n    \n    x\n"}}) {
        CapturedLog log;
        print_indent(c.text);
        EXPECT_EQ(log.text(), c.printed) << c.text;
    }
}

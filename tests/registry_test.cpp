/*
 * Checks the module registry: names limited to 31 characters, lookup by the name part of a spec,
 * and creation of import, export and filter modules from a spec made of a name, an optional @range
 * and optional :args. The fixture registers the test modules before each test so that names such
 * as t_rec resolve. The failure table pins the exact chain of log lines, in which create_module's
 * line about the spec comes before the creator's 'Unknown module' line.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/chain.h"
#include "core/host.h"
#include "core/registry.h"
#include "tests/support/capture.h"
#include "tests/support/test_modules.h"

namespace {

// Serves as the init hook for modules registered by hand and reports success.
int dummy_init(Module*)
{
    return 1;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { register_test_modules(); }
};

struct CreateCase {
    char kind;  // 'i', 'o' or 'f'
    std::string spec;
    std::string messages;
};

// Picks the creator by kind, and any kind other than 'i' or 'o' creates a filter.
Module* create(char kind, const char* spec)
{
    return kind == 'i' ? dulm_create_import(spec) : kind == 'o' ? dulm_create_export(spec) : dulm_create_filter(spec);
}

}  // namespace

TEST_F(RegistryTest, NameLengthLimitIs31)
{
    // A local registry with null first and last, kept apart from the registries that the fixture
    // fills.
    Registry registry{nullptr, nullptr};
    const std::string name31(31, 'a');
    const std::string name32(32, 'b');
    CapturedLog log;
    // A 31-character name is accepted; a 32-character one is logged and left out, so the registry
    // ends with one entry that is both first and last.
    reg_module(&registry, name31.c_str(), dummy_init, nullptr);
    reg_module(&registry, name32.c_str(), dummy_init, nullptr);
    EXPECT_EQ(log.text(), "[reg_module] Error: Module name too long: '" + name32 + "'!\n");
    ASSERT_NE(registry.first, nullptr);
    EXPECT_EQ(registry.first, registry.last);
    EXPECT_EQ(find_module(name31.c_str(), &registry, "t"), registry.first);
    // Lookup matches the name in front of the colon and ignores the arguments.
    EXPECT_EQ(find_module((name31 + ":x=1").c_str(), &registry, "t"), registry.first);
    EXPECT_EQ(find_module(name32.c_str(), &registry, "t"), nullptr);
    // A prefix of a registered name does not match it.
    EXPECT_EQ(find_module("aaa", &registry, "t"), nullptr);
    host_free(registry.first);
}

TEST_F(RegistryTest, SameNameResolvesPerRegistry)
{
    // '420p' resolves to different modules in the import and export registries, which the test
    // tells apart by their init hooks.
    Module* in = dulm_create_import("420p");
    Module* out = dulm_create_export("420p");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(in->init, out->init);
    EXPECT_TRUE(is_import_module(in));
    EXPECT_FALSE(is_export_module(in));
    EXPECT_TRUE(is_export_module(out));
    EXPECT_FALSE(is_import_module(nullptr));
    free_module(in);
    free_module(out);
}

TEST_F(RegistryTest, SpecificationParts)
{
    // '@1-3' fills ranges as the pair 1, 3 ending in -1, turns on bypass, leaves args empty and
    // points the cursor at the start of the list.
    Module* ranged = dulm_create_filter("t_rec@1-3");
    ASSERT_NE(ranged, nullptr);
    EXPECT_STREQ(ranged->args, "");
    EXPECT_EQ(ranged->bypass, 1);
    EXPECT_EQ(ranged->ranges[0], 1);
    EXPECT_EQ(ranged->ranges[1], 3);
    EXPECT_EQ(ranged->ranges[2], -1);
    EXPECT_EQ(ranged->range_cursor, ranged->ranges);
    EXPECT_EQ(ranged->frame_count, 0);
    EXPECT_EQ(ranged->host.host_alloc, kHostServices.host_alloc);

    Module* both = dulm_create_filter("t_rec@1-3:x=5");
    ASSERT_NE(both, nullptr);
    EXPECT_STREQ(both->args, "x=5");

    // Without a range, bypass is off and ranges holds only the -1 terminator.
    Module* plain = dulm_create_filter("t_rec:x=5");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->args, "x=5");
    EXPECT_EQ(plain->bypass, 0);
    EXPECT_EQ(plain->ranges[0], -1);

    // An '@' after the colon belongs to the arguments, so no range is parsed.
    Module* late = dulm_create_filter("t_rec:x=5@1-3");
    ASSERT_NE(late, nullptr);
    EXPECT_STREQ(late->args, "x=5@1-3");
    EXPECT_EQ(late->ranges[0], -1);

    for (Module* m : {ranged, both, plain, late})
        free_module(m);
}

TEST_F(RegistryTest, CreationFailures)
{
    const std::string long_name(40, 'n');
    // Ranges are allowed only on filters, even '@zz' on an import is refused as a range, and '5-3'
    // passes the syntax check yet fails as a range. The unknown-filter message lists every filter
    // module, the test ones included.
    const CreateCase cases[] = {
        {'f', "nosuch",
         "[dulm_create_filter] Error: Unknown filter module: 'nosuch'!\n"
         "  The filter modules are: timecode, reil, vivezave, dodavorad, rodizirer, t_rec, t_hold, t_fail and "
         "t_lazy.\n"},
        {'f', ":x=1",
         "[create_module] Error: Empty module name: ':x=1'!\n"
         "[dulm_create_filter] Error: Unknown filter module: ':x=1'!\n"},
        {'f', "@1",
         "[create_module] Error: Empty module name: '@1'!\n"
         "[dulm_create_filter] Error: Unknown filter module: '@1'!\n"},
        {'i', long_name + ":w=2",
         "[create_module] Error: Module name too long: '" + long_name + "'!\n"
         "[dulm_create_import] Error: Unknown import module: '" + long_name + ":w=2'!\n"},
        {'o', "420p@5",
         "[create_module] Error: Range can't be used here: '420p@5'!\n"
         "[dulm_create_export] Error: Unknown export module: '420p@5'!\n"},
        {'i', "420p@zz",
         "[create_module] Error: Range can't be used here: '420p@zz'!\n"
         "[dulm_create_import] Error: Unknown import module: '420p@zz'!\n"},
        {'f', "t_rec@5-3",
         "[create_module] Error: Invalid range specification: '5-3'\n"
         "[dulm_create_filter] Error: Unknown filter module: 't_rec@5-3'!\n"},
        {'f', "t_rec@1,:x=1",
         "[create_module] Error: Invalid range specification: '1,:x=1'\n"
         "[dulm_create_filter] Error: Unknown filter module: 't_rec@1,:x=1'!\n"},
        {'f', "T_REC", "[dulm_create_filter] Error: Unknown filter module: 'T_REC'!\n  Did you mean t_rec?\n"},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        EXPECT_EQ(create(c.kind, c.spec.c_str()), nullptr) << c.spec;
        EXPECT_EQ(log.text(), c.messages) << c.spec;
    }
}

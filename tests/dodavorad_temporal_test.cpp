// The denoiser's temporal average over the frame ring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "modules/dodavorad/ring.h"
#include "tests/support/frame.h"

using namespace dodavorad;

// A 1x1 frame in a three-slot ring: each call picks a centre slot and uses that slot's levels, and
// the output's interlaced flag is expected to follow the centre slot's entry in flags (0 for slot
// 1, 1 for slot 0).
TEST(DodavoradTemporal, AveragesSimilarSlotsOnly)
{
    std::vector<std::uint8_t> pixels(3 * 3, 0);
    PlaneLevels levels[3] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    int flags[3] = {1, 0, 1};
    int reach[3] = {1, 1, 1};
    // Positional fields: width 1, height 1, three slots, the shared byte store, then per-slot
    // levels, flags and reach, all of which the test keeps ownership of.
    FrameRing ring{1, 1, 3, pixels.data(), levels, flags, reach};
    const std::uint8_t values[3][3] = {{100, 50, 60}, {101, 50, 60}, {103, 51, 61}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            pixels[static_cast<std::size_t>(3 * k + c)] = values[k][c];
    TestFrame out(1, 1, 0, 0, 0);
    out.img.interlaced = 0;
    // Centre slot 1 with levels 5: slots 0 and 2 pass in all three planes, so Y is (100 + 101 +
    // 103 + 1) / 3 and Cb is (150 + 51 + 1) / 3 = 50.
    temporal_average(out.img, ring, 1);
    EXPECT_EQ(out.img.y[0], 101);  // (304 + 1) / 3
    EXPECT_EQ(out.img.cb[0], 50);
    EXPECT_EQ(out.img.interlaced, 0);

    // A level of 0 in one plane admits only equal values there.
    levels[0] = {5, 0, 5};
    // Centre slot 0: slot 2's Cb of 51 differs by 1 under level 0, so the whole slot drops out
    // although its luma 103 is within 5; a slot counts only when every plane passes.
    temporal_average(out.img, ring, 0);
    EXPECT_EQ(out.img.y[0], 101);  // slots 0 and 1: (201 + 1) / 2
    EXPECT_EQ(out.img.cb[0], 50);
    EXPECT_EQ(out.img.interlaced, 1);

    // Nothing similar: the pixel keeps its value.
    levels[2] = {1, 0, 0};
    // Centre slot 2 with luma level 1: slot 1 is 2 away and slot 0 is 3 away, so only the centre
    // remains and its own value comes back.
    temporal_average(out.img, ring, 2);
    EXPECT_EQ(out.img.y[0], 103);
}

TEST(DodavoradTemporal, MatchesThePlainRuleOnRandomRings)
{
    // Every ring size the module has a fast path for, and one without.
    std::mt19937 rng(17);
    // Odd ring sizes from 3 to 11, each checked at every centre slot against the rule written out
    // below.
    for (const int slots : {3, 5, 7, 9, 11}) {
        const int w = 37;
        const int h = 29;  // not a multiple of the block size
        const std::size_t pixels = static_cast<std::size_t>(w * h);
        std::vector<std::uint8_t> store(pixels * static_cast<std::size_t>(slots) * 3);
        for (auto& v : store)
            v = static_cast<std::uint8_t>(100 + rng() % 20 + (rng() % 9 == 0 ? 100 : 0));
        std::vector<PlaneLevels> levels(static_cast<std::size_t>(slots));
        std::vector<int> flags(static_cast<std::size_t>(slots), 1);
        for (auto& l : levels)
            l = {static_cast<int>(rng() % 12), static_cast<int>(rng() % 6), static_cast<int>(rng() % 6)};
        // With reach (slots - 1) / 2 on every slot, the expected rule below consults every slot of
        // the ring.
        std::vector<int> reach(static_cast<std::size_t>(slots), (slots - 1) / 2);
        FrameRing ring{w, h, slots, store.data(), levels.data(), flags.data(), reach.data()};
        for (int k = 0; k < slots; ++k) {
            TestFrame out(w, h, 0, 0, 0);
            temporal_average(out.img, ring, k);
            const PlaneLevels& l = levels[static_cast<std::size_t>(k)];
            // Slot j's plane c holds pixel i at (3j + c) x pixels + i.
            const auto sample = [&](int j, int c, std::size_t i) {
                return static_cast<int>(store[static_cast<std::size_t>(3 * j + c) * pixels + i]);
            };
            for (std::size_t i = 0; i < pixels; ++i) {
                const int centre[3] = {sample(k, 0, i), sample(k, 1, i), sample(k, 2, i)};
                int sum[3] = {centre[0], centre[1], centre[2]};
                int n = 1;
                for (int j = 0; j < slots; ++j) {
                    const int t[3] = {sample(j, 0, i), sample(j, 1, i), sample(j, 2, i)};
                    // The centre is already in sum, so it is skipped; any other slot is skipped
                    // when any plane differs from the centre by more than the centre slot's level
                    // for that plane.
                    if (j == k || std::abs(t[0] - centre[0]) > l.y || std::abs(t[1] - centre[1]) > l.cb ||
                        std::abs(t[2] - centre[2]) > l.cr)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += t[c];
                    ++n;
                }
                // Rounded mean, e.g. n = 2 and sum 201 gives (201 + 1) / 2 = 101.
                ASSERT_EQ(out.img.y[i], (sum[0] + n / 2) / n) << slots << " " << k << " " << i;
                ASSERT_EQ(out.img.cb[i], (sum[1] + n / 2) / n);
                ASSERT_EQ(out.img.cr[i], (sum[2] + n / 2) / n);
            }
        }
    }
}

TEST(DodavoradTemporal, StoreAndAverageInOneSweepMatchesTheTwoSteps)
{
    // The one-sweep path (with the processor's fastest kernel where it has
    // one) against store_slot followed by temporal_average, for every pair
    // of stored and emitted slots and the ring sizes with and without a
    // kernel; sizes with and without a partial block, levels that admit
    // nothing, some values and everything.
    std::mt19937 rng(29);
    // Levels that admit nothing, a mix, everything, and values past 255 that must behave like
    // admitting everything.
    const std::vector<PlaneLevels> level_sets = {{0, 0, 0}, {9, 3, 3}, {4, 0, 7}, {255, 255, 255}, {300, 1, 1000}};
    for (const int slots : {3, 5, 7, 9}) {
        const auto slot_count = static_cast<std::size_t>(slots);
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{64, 3}, {37, 29}}) {
            const std::size_t pixels = static_cast<std::size_t>(w * h);
            for (const PlaneLevels& l : level_sets) {
                for (int store = 0; store < slots; ++store) {
                    for (int centre = 0; centre < slots; ++centre) {
                        std::vector<std::uint8_t> bytes(pixels * 3 * slot_count);
                        for (auto& v : bytes)
                            v = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 256 : 100 + rng() % 12);
                        TestFrame fresh(w, h, 0, 0, 0);
                        for (std::uint8_t* plane : {fresh.img.y, fresh.img.cb, fresh.img.cr})
                            for (std::size_t i = 0; i < pixels; ++i)
                                plane[i] = static_cast<std::uint8_t>(rng() % 2 == 0 ? rng() % 256 : 100 + rng() % 12);
                        fresh.img.interlaced = 1;
                        // Only the centre slot gets the level set under test; every other slot
                        // gets 1.
                        std::vector<PlaneLevels> levels(slot_count, PlaneLevels{1, 1, 1});
                        levels[static_cast<std::size_t>(centre)] = l;
                        std::vector<int> flags(slot_count, 0);

                        // Each path runs on its own copy of the store, flags and frame, so the two
                        // results can be compared byte for byte.
                        auto expected_bytes = bytes;
                        auto expected_flags = flags;
                        TestFrame expected = fresh;
                        std::vector<int> reach(static_cast<std::size_t>(slots), (slots - 1) / 2);
                        FrameRing two_steps{w, h, slots, expected_bytes.data(), levels.data(), expected_flags.data(),
                                            reach.data()};
                        // Storing first means that when store equals centre, the average is taken
                        // around the fresh frame's values.
                        store_slot(two_steps, expected.img, store);
                        temporal_average(expected.img, two_steps, centre);

                        FrameRing one_sweep{w, h, slots, bytes.data(), levels.data(), flags.data(), reach.data()};
                        store_and_average(fresh.img, one_sweep, store, centre);
                        const std::string where = std::to_string(slots) + " slots " + std::to_string(w) + "x" +
                                                  std::to_string(h) + " store " + std::to_string(store) +
                                                  " centre " + std::to_string(centre) + " levels " +
                                                  std::to_string(l.y);
                        // Both the ring contents and the emitted frame must match, along with the
                        // flags and the interlaced bit.
                        ASSERT_EQ(bytes, expected_bytes) << where;
                        ASSERT_EQ(fresh.bytes, expected.bytes) << where;
                        ASSERT_EQ(flags, expected_flags) << where;
                        ASSERT_EQ(fresh.img.interlaced, expected.img.interlaced) << where;
                    }
                }
            }
        }
    }
}

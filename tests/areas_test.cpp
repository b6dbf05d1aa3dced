// Combed areas: marks, the motion test and widening (analysis/areas/marks.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "analysis/areas/marks.h"
#include "tests/support/frame.h"

using namespace analysis;
using Plane = std::vector<std::uint8_t>;

TEST(CombedAreas, CombedFlatAndNoise)
{
    TestFrame combed(16, 8, 128);
    combed.comb_luma(40, 200);
    TestFrame marks(16, 8);
    EXPECT_EQ(mark_interlaced(marks.img, combed.img, 8), 16 * 8);
    for (int i = 0; i < marks.img.size; ++i) {
        ASSERT_EQ(marks.img.y[i], 255);
        ASSERT_EQ(marks.img.cb[i], 128);
    }
    TestFrame flat(16, 8, 77);
    EXPECT_EQ(mark_interlaced(marks.img, flat.img, 8), 0);
    for (int i = 0; i < marks.img.size; ++i)
        ASSERT_EQ(marks.img.y[i] | marks.img.cb[i] | marks.img.cr[i], 0);
    // A huge noise marks nothing; any negative one everything combed.
    EXPECT_EQ(mark_interlaced(marks.img, combed.img, 2147483647), 0);
    EXPECT_EQ(mark_interlaced(marks.img, combed.img, -5), 16 * 8);
}

TEST(CombedAreas, NoiseZeroAndTheLastPair)
{
    // With noise 0 a middle line equal to a neighbour is never marked; one
    // differing from both on a gentle slope (a-m = 1, b-m = -3) is, since
    // the product -3 is allowed. Column 0: equal, column 1: slope.
    TestFrame f(2, 4, 128);
    const std::uint8_t column0[4] = {50, 50, 60, 50};
    const std::uint8_t column1[4] = {101, 100, 97, 100};
    for (int y = 0; y < 4; ++y) {
        f.img.y[y * 2] = column0[y];
        f.img.y[y * 2 + 1] = column1[y];
    }
    TestFrame marks(2, 4);
    mark_interlaced(marks.img, f.img, 0);
    EXPECT_EQ(marks.img.y[0], 0);
    EXPECT_EQ(marks.img.y[1], 255);
    EXPECT_EQ(marks.img.y[3], 255);
    // The last pair (rows 2, 3): middle line 2 between rows 1 and 3 needs a
    // strictly positive product: column 0 has 60 between 50 and 50.
    EXPECT_EQ(marks.img.y[4], 255);
    EXPECT_EQ(marks.img.y[6], 255);
    // Column 1: 97 between 100 and 100, product (3)(3) > 0.
    EXPECT_EQ(marks.img.y[5], 255);
}

TEST(CombedAreas, MotionAndForce)
{
    TestFrame combed(16, 8, 128);
    combed.comb_luma(40, 200);
    TestFrame marks(16, 8);
    const std::array<const Image444*, 3> still = {&combed.img, &combed.img, &combed.img};
    int count = mark_interlaced(marks.img, combed.img, 8);
    EXPECT_EQ(test_motion(marks.img, still, 64, count), 0);

    // Force marks everything; with motion only the moving pairs stay.
    EXPECT_EQ(mark_all(marks.img), 16 * 8);
    TestFrame moved(16, 8, 128);
    moved.comb_luma(200, 40);
    for (int y = 0; y < 8; ++y)
        std::fill(moved.img.y + y * 16 + 8, moved.img.y + y * 16 + 16, y % 2 == 0 ? 40 : 200);
    const std::array<const Image444*, 3> ring = {&combed.img, &moved.img, &combed.img};
    count = test_motion(marks.img, ring, 64, 16 * 8);
    EXPECT_EQ(count, 8 * 8);
    EXPECT_EQ(marks.img.y[0], 255);
    EXPECT_EQ(marks.img.y[8], 0);
}

TEST(CombedAreas, GrowMarks)
{
    TestFrame f(9, 4);
    f.img.y[4] = 255;
    f.img.cb[4] = 128;
    f.img.cr[4] = 128;
    grow_marks(f.img, 2);
    EXPECT_EQ(Plane(f.img.y, f.img.y + 9), (Plane{0, 0, 255, 255, 255, 255, 255, 0, 0}));
    EXPECT_EQ(Plane(f.img.cb, f.img.cb + 9), (Plane{0, 0, 128, 128, 128, 128, 128, 0, 0}));
    // Rows never spread into each other; a huge amount fills only the row.
    grow_marks(f.img, 2147483647);
    EXPECT_EQ(Plane(f.img.y, f.img.y + 9), Plane(9, 255));
    EXPECT_EQ(Plane(f.img.y + 9, f.img.y + 18), Plane(9, 0));
}

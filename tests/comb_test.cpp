// Comb counts of frames and weaves (analysis/comb/weave.h).
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/comb/weave.h"
#include "tests/support/frame.h"

using analysis::group_base_ill;
using analysis::weave_comb;

TEST(CombMeasure, FrameCombCounts)
{
    TestFrame flat(16, 8, 128);
    EXPECT_EQ(weave_comb(flat.img, flat.img, 48), 0);

    for (const int h : {4, 8, 12}) {
        TestFrame comb(10, h, 128);
        comb.comb_luma(0, 255);
        EXPECT_EQ(weave_comb(comb.img, comb.img, 48), (h / 2 - 1) * 10) << h;
    }

    TestFrame edge(10, 8, 128);
    edge.luma_rows(0, 3, 0);
    edge.luma_rows(4, 7, 255);
    EXPECT_EQ(weave_comb(edge.img, edge.img, 48), 0);

    // noise 12192 lets only full-range alternation in all three planes count.
    TestFrame full(4, 4, 0);
    TestFrame luma_only(4, 4, 0);
    for (int y = 1; y < 4; y += 2) {
        for (auto* plane : {full.img.y, full.img.cb, full.img.cr})
            std::fill(plane + y * 4, plane + y * 4 + 4, 255);
        std::fill(luma_only.img.y + y * 4, luma_only.img.y + y * 4 + 4, 255);
    }
    EXPECT_EQ(weave_comb(full.img, full.img, 12192), 4);
    EXPECT_EQ(weave_comb(luma_only.img, luma_only.img, 12192), 0);
    EXPECT_EQ(weave_comb(luma_only.img, luma_only.img, 2147483647), 0);
    EXPECT_EQ(weave_comb(full.img, full.img, -2147483647 - 1), 4);
}

TEST(CombMeasure, WeavesTakeEachFieldFromItsFrameAndSampleByRowStep)
{
    // A black frame's top field over a white frame's bottom field combs
    // everywhere, and so does the other weave; each frame alone is flat.
    TestFrame black(12, 16, 0);
    TestFrame white(12, 16, 255);
    EXPECT_EQ(weave_comb(black.img, black.img, 48), 0);
    EXPECT_EQ(weave_comb(black.img, white.img, 48), 7 * 12);
    EXPECT_EQ(weave_comb(white.img, black.img, 48), 7 * 12);
    // Row groups at 0, 4, 8 and 12 (16 rows), or at 0 and 8.
    EXPECT_EQ(weave_comb(black.img, white.img, 48, 4), 4 * 12);
    EXPECT_EQ(weave_comb(black.img, white.img, 48, 8), 2 * 12);
}

TEST(CombMeasure, GroupBaseLevel)
{
    EXPECT_EQ(group_base_ill({10, 10, 11, 50, 60}), 10);
    EXPECT_EQ(group_base_ill({50, 10, 40, 30, 20}), 15);
    EXPECT_EQ(group_base_ill({0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(group_base_ill({300, 30, 30, 300, 30}), 30);
}

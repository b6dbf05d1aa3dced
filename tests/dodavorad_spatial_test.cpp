// The denoiser's spatial pass: the rule on small planes, and the pass at
// every instruction set against the rule written out per pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "modules/dodavorad/dsp.h"
#include "modules/dodavorad/spatial.h"
#include "tests/support/capture.h"
#include "tests/support/isas.h"

using namespace dodavorad;

using Plane = std::vector<std::uint8_t>;

namespace {

struct Rows {
    std::vector<std::uint8_t> old;
    explicit Rows(int width) : old(row_buffer_bytes(width)) {}
    RowBuffers buffers() { return {old.data()}; }
};

std::int64_t pass(Plane& p, int w, int h, int level)
{
    Rows rows(w);
    return filter_pass(p.data(), w, h, rows.buffers(), level);
}

}  // namespace

TEST(DodavoradSpatial, CornerAndTopRowExamples)
{
    // Corner 104 with right 118, below 114, diagonal 115: nothing within 5.
    Plane corner = {104, 118, 0, 114, 115, 0, 0, 0, 0};
    pass(corner, 3, 3, 5);
    EXPECT_EQ(corner[0], 104);

    // Top-row 118 with left 104, right 102, below 114, 115, 112: 114 and 115 count.
    Plane top = {104, 118, 102, 114, 115, 112, 0, 0, 0};
    pass(top, 3, 3, 5);
    EXPECT_EQ(top[1], 116);
}

TEST(DodavoradSpatial, InteriorNeedsFiveSimilarNeighbours)
{
    // The one interior pixel of a 3x3 plane, with k of its neighbours close.
    for (int k = 0; k <= 8; ++k) {
        Plane p(9, 200);
        p[4] = 100;
        int placed = 0;
        for (int i = 0; i < 9 && placed < k; ++i) {
            if (i == 4)
                continue;
            p[static_cast<std::size_t>(i)] = 103;
            ++placed;
        }
        pass(p, 3, 3, 5);
        const int expected = k >= 5 ? (100 + 103 * k + (k + 1) / 2) / (k + 1) : 100;
        EXPECT_EQ(p[4], expected) << k;
    }
    // Level 255: every neighbour counts, the interior is always the mean of 9.
    Plane all = {0, 10, 20, 30, 40, 50, 60, 70, 255};
    pass(all, 3, 3, 255);
    EXPECT_EQ(all[4], (0 + 10 + 20 + 30 + 40 + 50 + 60 + 70 + 255 + 4) / 9);
}

TEST(DodavoradSpatial, ConstantPlaneStopsAfterTwoPasses)
{
    Plane p(64 * 16, 77);
    Rows rows(64);
    CapturedLog log;
    filter_plane(p.data(), 64, 16, 4, 38, rows.buffers(), log_message);
    EXPECT_EQ(log.text(), "filter_plane(denoise=0.30, level=4): sqd=0.0000, 0.0000\n");
    for (auto v : p)
        ASSERT_EQ(v, 77);
}

TEST(DodavoradSpatial, OnePixelLineSurvives)
{
    const int w = 40;
    const int h = 30;
    Plane p(static_cast<std::size_t>(w * h), 180);
    for (int y = 0; y < h; ++y)
        p[static_cast<std::size_t>(y * w + 20)] = 20;
    Plane before = p;
    pass(p, w, h, 8);
    for (int y = 1; y < h - 1; ++y)
        EXPECT_EQ(p[static_cast<std::size_t>(y * w + 20)], 20) << y;
    EXPECT_EQ(p, before);
}

TEST(DodavoradSpatial, InteriorKernelMatchesThePlainRule)
{
    // The vectorised row kernel against the rule written out per pixel, at
    // every instruction set this processor has.
    testing_isas::for_each([](cpu::Isa isa) {
    std::mt19937 rng(5);
    for (const int level : {1, 3, 9, 40, 254, 255, 1000}) {
        const int w = 301;
        std::vector<std::uint8_t> rows[3];
        for (auto& r : rows) {
            r.resize(w);
            for (auto& v : r)
                v = static_cast<std::uint8_t>(100 + static_cast<int>(rng() % 30) + (rng() % 17 == 0 ? 100 : 0));
        }
        std::vector<std::uint8_t> out(w, 0);
        const std::int64_t changes =
            denoise_dsp().filter_row(rows[0].data(), rows[1].data(), rows[2].data(), w, level, out.data());
        // The first and last pixels of the row follow the edge rule.
        std::int64_t expected_changes = 0;
        for (const int x : {0, w - 1}) {
            const int c = rows[1][static_cast<std::size_t>(x)];
            const int v = out[static_cast<std::size_t>(x)];
            expected_changes += (v - c) * (v - c);
        }
        for (int x = 1; x < w - 1; ++x) {
            const int c = rows[1][static_cast<std::size_t>(x)];
            int sum = c;
            int count = 1;
            for (int dy = 0; dy < 3; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dy == 1 && dx == 0)
                        continue;
                    const int n = rows[dy][static_cast<std::size_t>(x + dx)];
                    if (std::abs(n - c) <= level) {
                        sum += n;
                        ++count;
                    }
                }
            }
            const int v = count >= 6 ? (sum + count / 2) / count : c;
            ASSERT_EQ(out[static_cast<std::size_t>(x)], v) << "level " << level << " x " << x << testing_isas::at(isa);
            expected_changes += (v - c) * (v - c);
        }
        EXPECT_EQ(changes, expected_changes) << testing_isas::at(isa);
    }
    });
}

namespace {

// One pass by the rule as written: every pixel from the old values.
std::int64_t plain_pass(const Plane& old, int w, int h, int level, Plane& out)
{
    std::int64_t changes = 0;
    out.resize(old.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int c = old[static_cast<std::size_t>(y * w + x)];
            int sum = c;
            int count = 1;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx;
                    const int yy = y + dy;
                    if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= w || yy >= h)
                        continue;
                    const int n = old[static_cast<std::size_t>(yy * w + xx)];
                    if (std::abs(n - c) <= level) {
                        sum += n;
                        ++count;
                    }
                }
            }
            const bool interior = x > 0 && y > 0 && x < w - 1 && y < h - 1;
            const int v = !interior || count >= 6 ? (sum + count / 2) / count : c;
            out[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(v);
            changes += (v - c) * (v - c);
        }
    }
    return changes;
}

}  // namespace

TEST(DodavoradSpatial, PassMatchesThePlainRuleOnRandomPlanes)
{
    // In place, every pixel is computed from the values the plane had
    // before the pass, edges and corners included; at every level this
    // processor has, on widths with and without a partial vector.
    std::mt19937 rng(23);
    const std::vector<std::pair<int, int>> sizes = {{41, 13}, {3, 3}, {64, 4}, {97, 5}};
    for (const int level : {0, 2, 7, 255, 300}) {
        for (const auto& [w, h] : sizes) {
            testing_isas::for_each([&, w = w, h = h](cpu::Isa isa) {
                Plane plane(static_cast<std::size_t>(w * h));
                for (auto& v : plane)
                    v = static_cast<std::uint8_t>(90 + rng() % 15 + (rng() % 11 == 0 ? 120 : 0));
                Plane expected;
                const std::int64_t expected_changes = plain_pass(plane, w, h, level, expected);
                const std::string where = "level " + std::to_string(level) + " " + std::to_string(w) + "x" +
                                          std::to_string(h) + testing_isas::at(isa);
                EXPECT_EQ(pass(plane, w, h, level), expected_changes) << where;
                EXPECT_EQ(plane, expected) << where;
            });
        }
    }
}

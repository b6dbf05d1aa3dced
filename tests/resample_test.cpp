/*
 * Checks chroma resampling at three levels: the per-sample split and guard rules, the row and
 * column kernels of the generic ResampleDsp against the reference versions, and the upsample,
 * re-site and downsample services on whole frames. The kernel tests use cartoon-like random planes
 * of several sizes so that both interpolation and the edge guard are taken. The service tests
 * check that an upsample and downsample round trip gives back chroma that never clips, and that a
 * constant frame stays constant through every service.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "image/image.h"
#include "image/resample.h"
#include "image/resample/dsp.h"
#include "image/resample/rules.h"
#include "tests/support/resample_reference.h"

using reference::Plane;
using namespace resample;

// Every example keeps the sample's weight. For split_even, first plus second is 2x, e.g. 255 + 245
// = 500 for x 250 with the first value at the top of the byte range. For split_3_1, three times
// first plus second is 4x, e.g. 3 * 6 + 2 = 20 for x 5.
TEST(SplitRules, Examples)
{
    struct Case {
        int x, d, first, second;
    };
    for (const Case c : {Case{250, 8, 255, 245}, Case{3, -5, 0, 6}, Case{100, 3, 103, 97}}) {
        const Pair p = split_even(c.x, c.d);
        EXPECT_EQ(p.first, c.first) << c.x << " " << c.d;
        EXPECT_EQ(p.second, c.second) << c.x << " " << c.d;
    }
    for (const Case c : {Case{254, 3, 255, 251}, Case{253, -2, 253, 253}, Case{5, 2, 6, 2}, Case{20, -1, 19, 23}}) {
        const Pair p = split_3_1(c.x, c.d);
        EXPECT_EQ(p.first, c.first) << c.x << " " << c.d;
        EXPECT_EQ(p.second, c.second) << c.x << " " << c.d;
    }
}

TEST(SplitRules, BranchFreeFormsEqualTheCascades)
{
    // Every sample against every step the kernels can produce (the guarded
    // differences bound the even step to -16..16 and the 3:1 step to -8..8),
    // in int and in the 16-bit lanes the kernels use.
    using S = std::int16_t;
    for (int x = 0; x < 256; ++x) {
        // The step ranges reach well past the bounds that the kernels produce, so the branch-free
        // forms are checked beyond them too.
        for (int d = -127; d <= 127; ++d) {
            const auto e = reference::split_even(x, d);
            ASSERT_EQ(split_even_first<int>(x, d), e.first) << x << " " << d;
            ASSERT_EQ(split_even_first<S>(static_cast<S>(x), static_cast<S>(d)), e.first) << x << " " << d;
        }
        for (int d = -40; d <= 40; ++d) {
            const auto t = reference::split_3_1(x, d);
            ASSERT_EQ(split_3_1_near<int>(x, d), t.first) << x << " " << d;
            ASSERT_EQ(split_3_1_near<S>(static_cast<S>(x), static_cast<S>(d)), t.first) << x << " " << d;
        }
        // guard keeps n unless it lies 64 or more from x, checked for every pair of byte values.
        for (int n = 0; n < 256; ++n)
            ASSERT_EQ(guard<S>(static_cast<S>(n), static_cast<S>(x)), std::abs(n - x) >= 64 ? x : n);
    }
}

TEST(GuardRule, SixtyThreeCountsSixtyFourDoesNot)
{
    // A difference of 63 (163 against 100, or 37) keeps the new value, while 64 falls back to 100.
    // tdiv rounds toward zero: -26 / 8 gives -3, not -4, and -6 / 8 gives 0.
    EXPECT_EQ(guard(163, 100), 163);
    EXPECT_EQ(guard(164, 100), 100);
    EXPECT_EQ(guard(37, 100), 37);
    EXPECT_EQ(guard(36, 100), 100);
    EXPECT_EQ(tdiv(-26, 8), -3);
    EXPECT_EQ(tdiv(-6, 8), 0);
    EXPECT_EQ(tdiv(-16, 8), -2);
}

TEST(UpsampleRows, Examples)
{
    struct Case {
        Plane in, out;
        bool mpeg1;
    };
    // Each chroma sample gives two outputs, so three inputs make six. In the mpeg2 rows the inputs
    // reappear at the even positions, e.g. 10, 20, 40, 80 at 0, 2, 4, 6. After the jump from 0 to
    // 100, the sample at position 1 stays 0.
    const std::vector<Case> cases = {
        {{10, 20, 40}, {10, 10, 17, 23, 38, 42}, true},
        {{10, 100, 110}, {10, 10, 100, 100, 110, 110}, true},
        {{10, 20, 40, 80}, {10, 14, 20, 28, 40, 61, 80, 83}, false},
        {{0, 100, 110, 120}, {0, 0, 100, 104, 110, 116, 120, 121}, false},
    };
    for (const auto& c : cases) {
        Plane out(c.out.size());
        const ResampleDsp& dsp = resample_dsp();
        (c.mpeg1 ? dsp.upsample_row_mpeg1 : dsp.upsample_row_mpeg2)(c.in.data(), static_cast<int>(c.in.size()),
                                                                    out.data());
        EXPECT_EQ(out, c.out);
    }
}

TEST(UpsampleColumns, InterlacedExample)
{
    // One column, T = 10, 20, 40 and B = 100, 100, 60, height 12.
    Plane plane(12, 0);
    const int t[] = {10, 20, 40};
    const int b[] = {100, 100, 60};
    // The top-field samples go to rows 0, 4, 8 and the bottom ones to rows 2, 6, 10. Afterwards
    // the even rows hold values within the T range and the odd rows values within the B range.
    for (int k = 0; k < 3; ++k) {
        plane[static_cast<std::size_t>(4 * k)] = static_cast<std::uint8_t>(t[k]);
        plane[static_cast<std::size_t>(4 * k + 2)] = static_cast<std::uint8_t>(b[k]);
    }
    resample_dsp().upsample_columns_interlaced(plane.data(), 1, 12);
    EXPECT_EQ(plane, (Plane{10, 100, 10, 100, 19, 106, 23, 98, 40, 66, 40, 58}));
}

namespace {

// Cartoon-like chroma: flat runs with small wobble and occasional hard edges,
// so that both the interpolating and the edge-guard paths are taken.
Plane cartoon_plane(std::mt19937& rng, int width, int height, int wobble)
{
    using resample::clamp255;
    Plane p(static_cast<std::size_t>(width * height));
    std::uniform_int_distribution<int> level(0, 255);
    std::uniform_int_distribution<int> noise(-wobble, wobble);
    std::uniform_int_distribution<int> edge(0, 15);
    int base = level(rng);
    // Each sample has a one-in-16 chance of starting a new flat level. Otherwise it wobbles around
    // the current level by up to wobble, clamped to 0..255, and a wobble of 255 makes the plane
    // almost pure noise.
    for (auto& v : p) {
        if (edge(rng) == 0)
            base = level(rng);
        v = static_cast<std::uint8_t>(clamp255(base + noise(rng)));
    }
    return p;
}

struct Size {
    int width, height;
};

// All widths are even, since the row tests upsample half a width of chroma to the full width.
constexpr Size kSizes[] = {{6, 8}, {8, 12}, {16, 16}, {22, 40}, {2100, 12}};

}  // namespace

TEST(ResampleKernels, MatchReferenceOnRandomPlanes)
{
    // The generic entries, which the kernel check holds every other
    // instruction set to.
    ResampleDsp dsp{};
    // Filling with Isa::generic gives the same entries whatever processor the test runs on.
    cpu::fill<ResampleKernels>(dsp, cpu::Isa::generic);
    std::mt19937 rng(1234);
    for (const Size s : kSizes) {
        for (int wobble : {3, 40, 255}) {
            const Plane chroma = cartoon_plane(rng, s.width / 2, 1, wobble);
            Plane fast(static_cast<std::size_t>(s.width));
            dsp.upsample_row_mpeg1(chroma.data(), s.width / 2, fast.data());
            EXPECT_EQ(fast, reference::upsample_row_mpeg1(chroma));
            dsp.upsample_row_mpeg2(chroma.data(), s.width / 2, fast.data());
            EXPECT_EQ(fast, reference::upsample_row_mpeg2(chroma));

            using Kernel = void (*)(std::uint8_t*, int, int);
            using RefKernel = void (*)(Plane&, int, int);
            const std::pair<Kernel, RefKernel> column_kernels[] = {
                {dsp.upsample_columns_progressive, reference::upsample_columns_progressive},
                {dsp.upsample_columns_interlaced, reference::upsample_columns_interlaced},
                {dsp.columns_to_progressive, reference::columns_to_progressive},
                {dsp.columns_to_interlaced, reference::columns_to_interlaced},
            };
            // Each column kernel works in place on a full-size plane, and a copy of the same plane
            // goes through the reference.
            for (const auto& [kernel, ref] : column_kernels) {
                Plane a = cartoon_plane(rng, s.width, s.height, wobble);
                Plane b = a;
                kernel(a.data(), s.width, s.height);
                ref(b, s.width, s.height);
                EXPECT_EQ(a, b) << s.width << "x" << s.height << " wobble " << wobble;
            }

            const Plane full = cartoon_plane(rng, s.width, s.height, wobble);
            // Downsampling halves both dimensions. The fields variants are compared with the
            // reference's fields flag set, for mpeg1 and mpeg2 siting alike.
            Plane small(static_cast<std::size_t>(s.width / 2 * (s.height / 2)));
            dsp.downsample_plane_mpeg1(full.data(), s.width, s.height, small.data());
            EXPECT_EQ(small, reference::downsample(full, s.width, s.height, true, false));
            dsp.downsample_fields_mpeg1(full.data(), s.width, s.height, small.data());
            EXPECT_EQ(small, reference::downsample(full, s.width, s.height, true, true));
            dsp.downsample_plane_mpeg2(full.data(), s.width, s.height, small.data());
            EXPECT_EQ(small, reference::downsample(full, s.width, s.height, false, false));
            dsp.downsample_fields_mpeg2(full.data(), s.width, s.height, small.data());
            EXPECT_EQ(small, reference::downsample(full, s.width, s.height, false, true));
        }
    }
}

namespace {

// Holds a 4:2:0 input and output and a 4:4:4 work frame of one size. Each init first runs with a
// null buffer to learn total_size, then runs again on the allocated storage.
struct Frames {
    std::vector<std::uint8_t> buf420;
    std::vector<std::uint8_t> buf444;
    Image420 in{};
    Image444 work{};
    Image420 out{};
    std::vector<std::uint8_t> out_buf;

    Frames(int w, int h)
    {
        image420_init(&in, w, h, nullptr);
        buf420.resize(static_cast<std::size_t>(in.total_size));
        out_buf.resize(buf420.size());
        image420_init(&in, w, h, buf420.data());
        image420_init(&out, w, h, out_buf.data());
        image444_init(&work, w, h, nullptr);
        buf444.resize(static_cast<std::size_t>(work.total_size));
        image444_init(&work, w, h, buf444.data());
    }
};

}  // namespace

TEST(ResampleServices, RoundTripRestoresUnclippedChroma)
{
    // Smooth chroma in the middle of the range never clips, so upsampling and
    // downsampling with the same siting must give back every byte.
    std::mt19937 rng(99);
    for (const bool mpeg1 : {false, true}) {
        for (const int interlaced : {0, 1}) {
            Frames f(64, 48);
            std::uniform_int_distribution<int> small(-6, 6);
            // Luma is a ramp, and chroma is 128 plus a noise of up to 6 either way plus i % 50, so
            // it stays within 122..183, far from both clipping limits.
            for (int i = 0; i < f.in.total_size; ++i)
                f.buf420[static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(i < f.in.size ? (i * 7) % 256 : 128 + small(rng) + (i % 50));
            f.in.interlaced = interlaced;
            // Both services return the interlaced flag they worked with and store it in their
            // destination.
            EXPECT_EQ((mpeg1 ? upsample_mpeg1 : upsample_mpeg2)(&f.work, &f.in), interlaced);
            EXPECT_EQ(f.work.interlaced, interlaced);
            EXPECT_EQ((mpeg1 ? downsample_mpeg1 : downsample_mpeg2)(&f.out, &f.work), interlaced);
            EXPECT_EQ(f.out.interlaced, interlaced);
            EXPECT_EQ(f.out_buf, f.buf420) << "mpeg1=" << mpeg1 << " il=" << interlaced;
        }
    }
}

TEST(ResampleServices, ConstantPlanesStayConstant)
{
    Frames f(24, 16);
    std::fill(f.buf420.begin(), f.buf420.end(), 77);
    // Re-siting both ways must also keep 77, and each re-siting sets the work frame's flag. The
    // flag is set back to il before downsampling, so each downsampler reads the siting the frame
    // was upsampled with.
    for (auto up : {upsample_mpeg1, upsample_mpeg2}) {
        for (int il : {0, 1}) {
            f.in.interlaced = il;
            up(&f.work, &f.in);
            for (auto v : f.buf444)
                ASSERT_EQ(v, 77);
            chroma_to_interlaced(&f.work);
            EXPECT_EQ(f.work.interlaced, 1);
            chroma_to_progressive(&f.work);
            EXPECT_EQ(f.work.interlaced, 0);
            for (auto v : f.buf444)
                ASSERT_EQ(v, 77);
            f.work.interlaced = il;
            for (auto down : {downsample_mpeg1, downsample_mpeg2}) {
                down(&f.out, &f.work);
                for (auto v : f.out_buf)
                    ASSERT_EQ(v, 77);
            }
        }
    }
}

/*
 * Checks that the reil filter re-sites chroma only when its il parameter differs from the stream's
 * interlaced flag, with any non-zero value counting as 1. Two random frames pass through the dulm
 * chain, and each output is compared with a frame built directly from the resample functions. Luma
 * must come out unchanged. Frame heights below 8 or not a multiple of 4, and unknown parameters,
 * make init fail with the logged reasons.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/resample.h"
#include "tests/support/run.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 32;

// The same seed gives the same frame: luma bytes are fully random and chroma bytes lie in
// 100..159.
std::string random_frame(unsigned seed)
{
    std::mt19937 rng(seed);
    std::string f(static_cast<std::size_t>(kW * kH * 3 / 2), '\0');
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = static_cast<char>(i < static_cast<std::size_t>(kW * kH) ? rng() : 100 + rng() % 60);
    return f;
}

// The frame as the chain would turn it: upsampled with siting `il`,
// re-sited when asked, downsampled by its resulting flag.
std::string expected(const std::string& input, int il, int convert_to)
{
    std::vector<std::uint8_t> in(input.begin(), input.end());
    std::vector<std::uint8_t> out(in.size());
    std::vector<std::uint8_t> work(static_cast<std::size_t>(3 * kW * kH));
    Image420 src{};
    Image420 dst{};
    Image444 img{};
    image420_init(&src, kW, kH, in.data());
    image420_init(&dst, kW, kH, out.data());
    image444_init(&img, kW, kH, work.data());
    // The flag selects the siting that upsample_mpeg2 reads the chroma with, and downsample_mpeg2
    // follows whatever flag img carries after any conversion.
    src.interlaced = il;
    upsample_mpeg2(&img, &src);
    if (convert_to == 0)
        chroma_to_progressive(&img);
    else if (convert_to == 1)
        chroma_to_interlaced(&img);
    downsample_mpeg2(&dst, &img);
    return std::string(out.begin(), out.end());
}

}  // namespace

TEST(Reil, ConvertsOnlyWhenTheFlagDiffers)
{
    const std::string input = random_frame(3) + random_frame(4);
    struct Case {
        const char* import;
        const char* filter;
        int il;
        int convert_to;  // -1: none
    };
    // The default import is interlaced and reil's default il is 0, so the first row converts to
    // progressive. Where the two flags agree there is no conversion, but the expected frame still
    // goes through upsampling and downsampling.
    const Case cases[] = {
        {"420p:w=64,h=32", "reil", 1, 0},
        {"420p:w=64,h=32", "reil:il=1", 1, -1},
        {"420p:w=64,h=32,il=0", "reil", 0, -1},
        {"420p:w=64,h=32,il=0", "reil:il=1", 0, 1},
        // Any non-zero switch acts as 1, in the import and in reil alike.
        {"420p:w=64,h=32", "reil:il=2", 1, -1},
        {"420p:w=64,h=32,il=5", "reil:il=1", 1, -1},
        {"420p:w=64,h=32,il=5", "reil:il=0", 1, 0},
    };
    for (const auto& c : cases) {
        const RunResult r = run_dulm({"-i", c.import, "-f", c.filter, "-o", "420p"}, input);
        ASSERT_EQ(r.status, 0) << r.err;
        // The input is two equal frames, and each is checked on its own.
        const std::size_t frame = input.size() / 2;
        for (int f = 0; f < 2; ++f) {
            const std::string in = input.substr(f * frame, frame);
            const std::string out = r.out.substr(f * frame, frame);
            // A plain boolean check keeps a failure from printing the binary frames.
            EXPECT_TRUE(out == expected(in, c.il, c.convert_to)) << c.import << " " << c.filter;
            EXPECT_EQ(out.substr(0, kW * kH), in.substr(0, kW * kH)) << "luma changed";
        }
    }
    // A progressive stream passes reil bit for bit.
    const RunResult plain = run_dulm({"-i", "420p:w=64,h=32,il=0", "-o", "420p"}, input);
    EXPECT_TRUE(run_dulm({"-i", "420p:w=64,h=32,il=0", "-f", "reil", "-o", "420p"}, input).out == plain.out);
}

TEST(Reil, HeightChecks)
{
    // A height of 4 fails the minimum of 8 and a height of 10 is not a multiple of 4. An unknown
    // parameter goes through the parameter parser, whose message lists reil's only parameter, il.
    // Each failure is followed by dulm_init's own line.
    RunResult r = run_dulm({"-t", "-i", "420p:w=64,h=4,il=0", "-f", "reil", "-o", "null"});
    EXPECT_EQ(r.err, "[reil] Error: Frame height too small: h=4 < 8 !\n[dulm_init] Error: Init failed on 'reil'!\n");
    EXPECT_EQ(r.status, 1);
    r = run_dulm({"-t", "-i", "420p:w=64,h=10,il=0", "-f", "reil", "-o", "null"});
    EXPECT_EQ(r.err, "[reil] Error: Frame height isn't multiple of 4: h=10 !\n[dulm_init] Error: Init failed on 'reil'!\n");
    r = run_dulm({"-t", "-i", "420p:w=64,h=8", "-f", "reil:x", "-o", "null"});
    EXPECT_EQ(r.err,
              "[reil] Error: Unknown parameter: 'x'\n  The parameters are: il.\n[dulm_init] Error: Init failed on 'reil'!\n");
}

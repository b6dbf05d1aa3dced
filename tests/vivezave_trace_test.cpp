// The debug trace on crafted frames whose comb counts are known exactly, so
// that every decision and every line can be followed by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/run.h"

namespace {

constexpr int kW = 256;
constexpr int kH = 8;

// A 256x8 interlaced-chroma frame whose columns 0 ... k-1 alternate between
// two luma levels row by row (F: even rows 0, odd 255; G: the other way) and
// are flat elsewhere. Its ill is 3k (three row groups). Rebuilding a pair
// from an F frame (odd rows) and a G frame (even rows) combs only the
// columns the two differ in; two frames of one type comb everywhere either
// is combed.
std::string frame(char type, int k)
{
    std::string f(static_cast<std::size_t>(kW * kH * 3 / 2), char(128));
    for (int y = 0; y < kH; ++y) {
        const bool even = y % 2 == 0;
        const char v = (type == 'F') == even ? char(0) : char(255);
        for (int x = 0; x < k; ++x)
            f[static_cast<std::size_t>(y * kW + x)] = v;
    }
    return f;
}

struct Spec {
    char type;
    int k;
};

std::string frames(const std::vector<Spec>& specs)
{
    std::string all;
    for (const Spec& s : specs)
        all += frame(s.type, s.k);
    return all;
}

RunResult traced(const std::string& input, const std::string& params = "debug")
{
    return run_dulm({"-i", "420p:w=256,h=8", "-f", "vivezave:" + params, "-o", "null"}, input);
}

const std::string kP = "[vivezave] ";

std::string frames_line(int n)
{
    return "WIDTH=256\nHEIGHT=8\nFPS=20\nFPS_DIV=1\nFRAMES=" + std::to_string(n) + "\n";
}

}  // namespace

TEST(VivezaveTrace, PhaseFoundGroupsAndTail)
{
    // ill 30 30 300 300 30 | 30 30 300 300 30 | 30 30; the pairs rebuild clean.
    const RunResult r = traced(frames({{'F', 10}, {'F', 10}, {'F', 100}, {'G', 100}, {'F', 10},
                                       {'F', 10}, {'F', 10}, {'F', 100}, {'G', 100}, {'F', 10},
                                       {'F', 10}, {'F', 10}}));
    EXPECT_EQ(r.out, frames_line(10));
    EXPECT_EQ(r.err,
              kP + "000000(010): [005]: CINE FOUND: base_ill=30 ill[7]=300(40) cine=2 pre_cine=0\n" +
              kP + "000000(010): [000]:\t 4 \t 4 \t 40 \t 40 \t 4 \t/ 30\n" +
              kP + "000000(010): [005]:\t 4 \t 4 \t[40]\t 40 \t 4 \t/ 30\n" +
              kP + "000000(010): ---\n" +
              kP + "000000(010): [000]:\t 4 \t 4 \t~40~\t(40)\t 4 \t/ 30\n" +
              kP + "000004(010): [005]:\t 4 \t 4 \t~40~\t(40)\t 4 \t/ 30\n" +
              kP + "000008(002): TAIL: pre_cine=0 cine=2\n" +
              kP + "000008(002): [000]:\t 4 \t 4 \t/ 30\n");
}

TEST(VivezaveTrace, BufferFullForcedPreGroupAndReplacement)
{
    // depth 2 (10 frames): the peak sits on the newest frame, so nothing is
    // decided before the buffer is full; the forced phase 4 makes a
    // pre-group of three, and the stray 60 after the pair is replaced.
    // No phase was ever found, only forced, so the end warns.
    const RunResult r = traced(frames({{'F', 10}, {'F', 10}, {'F', 10}, {'F', 10}, {'F', 10}, {'F', 10},
                                       {'F', 10}, {'F', 20}, {'F', 10}, {'F', 100}, {'F', 10}, {'F', 10}}),
                               "debug,depth=2,cine_depth=1");
    EXPECT_EQ(r.out, frames_line(10));
    EXPECT_EQ(r.err,
              kP + "000000(010): Buffer is full (count=10)\n" +
              kP + "000000(010): CINE FORCED: base_ill=40 ill[4]=300(30) cine=1 pre_cine=3\n" +
              kP + "000000(010): PRE CINE: pre_cine=3 i_skip=0 delta=2\n" +
              kP + "000000(010): [000]:\t-4-\t 4 \t 4 \t/ 30\n" +
              kP + "000002(010): REPLACE: ill[7]=60(8) BY ill[6]=30(4)\n" +
              kP + "000002(010): [003]:\t 4 \t~4~\t(4)\t 4 \t 4 \t/ 30\n" +
              kP + "000006(004): TAIL: pre_cine=0 cine=-1\n" +
              kP + "000006(004): [000]:\t 4 \t 40 \t 4 \t 4 \t/ 30\n" +
              // Only a forced phase, and frames dropped: the word at the end.
              "[vivezave] Warning: No 3:2 pattern found in 12 frames, the input does not look telecined: "
              "2 frames were dropped!\n");
}

TEST(VivezaveTrace, BadRecombinationAndBadPair)
{
    // The pair F100 / G70 rebuilds with 90 comb pixels: far worse than the
    // group's level of 3, so the clean neighbour is shown instead, and the
    // next group fails its verification on the same pair.
    const RunResult r = traced(frames({{'F', 1}, {'F', 1}, {'F', 100}, {'G', 70}, {'F', 1},
                                       {'F', 1}, {'F', 1}, {'F', 100}, {'G', 70}, {'F', 1}}));
    EXPECT_EQ(r.out, frames_line(8));
    EXPECT_EQ(r.err,
              kP + "000000(010): [005]: CINE FOUND: base_ill=3 ill[7]=300(400) cine=2 pre_cine=0\n" +
              kP + "000000(010): [000]:\t 4 \t 4 \t 400 \t 280 \t 4 \t/ 3\n" +
              kP + "000000(010): [005]:\t 4 \t 4 \t[400]\t 280 \t 4 \t/ 3\n" +
              kP + "000000(010): ---\n" +
              kP + "000000(010): BAD IVTC: ill[2]=90(120)\n" +
              kP + "000000(010): REPLACED BY: ill[4]=3(4)\n" +
              kP + "000000(010): [000]:\t 4 \t 4 \t~400~\t(280)\t 4 \t/ 3\n" +
              kP + "000004(010): [005]: CINE MISSED: base_ill=3 merge_ill=90(120)\n" +
              kP + "000004(010): [005]:\t 4 \t 4 \t<400>\t 280 \t 4 \t/ 3\n" +
              kP + "000004(005): CINE FORCED: base_ill=3 ill[2]=300(400) cine=2 pre_cine=0\n" +
              kP + "000004(005): BAD IVTC: ill[2]=90(120)\n" +
              kP + "000004(005): REPLACED BY: ill[4]=3(4)\n" +
              kP + "000004(005): [000]:\t 4 \t 4 \t~400~\t(280)\t 4 \t/ 3\n");
}

TEST(VivezaveTrace, SceneChangeWeakPeakAndStrayPeak)
{
    const std::vector<Spec> quiet = {{'F', 10}, {'F', 10}, {'F', 100}, {'G', 100}, {'F', 10}};
    const std::vector<Spec> busy = {{'F', 50}, {'F', 50}, {'F', 100}, {'G', 100}, {'F', 50}};
    const std::vector<Spec> stray = {{'F', 50}, {'F', 50}, {'F', 100}, {'G', 100}, {'F', 200}};
    std::vector<Spec> all;
    for (const auto* group : {&quiet, &quiet, &busy, &busy, &busy, &stray})
        all.insert(all.end(), group->begin(), group->end());
    const RunResult r = traced(frames(all));
    EXPECT_EQ(r.out, frames_line(24));
    const std::string busy_row = "\t 4 \t 4 \t 8 \t 8 \t 4 \t/ 150\n";
    EXPECT_EQ(r.err,
              kP + "000000(010): [005]: CINE FOUND: base_ill=30 ill[7]=300(40) cine=2 pre_cine=0\n" +
              kP + "000000(010): [000]:\t 4 \t 4 \t 40 \t 40 \t 4 \t/ 30\n" +
              kP + "000000(010): [005]:\t 4 \t 4 \t[40]\t 40 \t 4 \t/ 30\n" +
              kP + "000000(010): ---\n" +
              kP + "000000(010): [000]:\t 4 \t 4 \t~40~\t(40)\t 4 \t/ 30\n" +
              kP + "000004(010): [005]:\t 4 \t 4 \t~40~\t(40)\t 4 \t/ 30\n" +
              // The level jumps from 30 to 150: a new scene.
              kP + "000008(005): [000]: CINE MISSED: base_ill=150 prev_ill=30(5)\n" +
              kP + "000008(005): [000]:\t 4 \t 4 \t[8]\t 8 \t 4 \t/ 150\n" +
              // Peaks of twice the level are weak, until three groups agree.
              kP + "000008(015): [010]: WEAK CINE: base_ill=150 sum_ill[12]=450(12)\n" +
              kP + "000008(015): [010]:\t 4 \t 4 \t[8]\t 8 \t 4 \t/ 150\n" +
              kP + "000008(015): [010]: CINE FOUND: base_ill=150 ill[12]=300(8) cine=2 pre_cine=0\n" +
              kP + "000008(015): [000]:" + busy_row +
              kP + "000008(015): [005]:" + busy_row +
              kP + "000008(015): [010]:\t 4 \t 4 \t[8]\t 8 \t 4 \t/ 150\n" +
              kP + "000008(015): ---\n" +
              kP + "000008(015): [000]:\t 4 \t 4 \t~8~\t(8)\t 4 \t/ 150\n" +
              kP + "000012(015): [005]:\t 4 \t 4 \t~8~\t(8)\t 4 \t/ 150\n" +
              kP + "000016(015): [010]:\t 4 \t 4 \t~8~\t(8)\t 4 \t/ 150\n" +
              // A combed frame outside the pair.
              kP + "000020(005): [000]: CINE MISSED: base_ill=150 ill[4]=600(16) cine=2\n" +
              kP + "000020(005): [000]:\t 4 \t 4 \t[8]\t 8 \t<16>\t/ 150\n" +
              kP + "000020(005): CINE FORCED: base_ill=200 ill[4]=600(12) cine=3 pre_cine=0\n" +
              kP + "000020(005): REPLACE: ill[2]=300(8) BY ill[1]=150(4)\n" +
              kP + "000020(005): REPLACE: ill[4]=600(16) BY ill[3]=300(8)\n" +
              kP + "000020(005): [000]:\t 4 \t 4 \t 4 \t~8~\t(8)\t/ 150\n");
}

TEST(VivezaveTrace, LogFileAndSilenceWithoutDebug)
{
    const std::string input = frames({{'F', 10}, {'F', 10}, {'F', 100}, {'G', 100}, {'F', 10}, {'F', 10},
                                       {'F', 10}, {'F', 100}, {'G', 100}, {'F', 10}});
    EXPECT_EQ(traced(input, "debug=0").err, "");
    const std::string dir = make_temp_dir();
    const RunResult r = run_dulm({"-l", "t.log", "-i", "420p:w=256,h=8", "-f", "vivezave:debug", "-o", "null"}, input,
                                 {}, dir);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir + "/t.log").substr(0, 12), "[vivezave] 0");
}

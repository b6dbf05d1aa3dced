// Every filter end to end at every instruction set this processor has: the
// frames and messages must be those of the generic kernels, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "tests/support/isas.h"
#include "tests/support/run.h"

namespace {

// The frame size passed to the raw import, which has to match the --size in the sample options.
struct Clip {
    std::string options;  // dulm-sample options
    int width;
    int height;
};

// Odd multiples of the vector sizes, and heights near the filters' minimums.
const std::vector<Clip> kClips = {
    {"--size 98x60 --frames 24 --interlace --noise 6", 98, 60},
    {"--size 262x132 --frames 30 --telecine --noise 4", 262, 132},
    {"--size 82x16 --frames 9 --noise 20", 82, 16},
};

// The empty chain runs no filter, so import and export alone are compared too.
const std::vector<std::string> kChains = {
    "",
    "-f vivezave",
    "-f vivezave:post",
    "-f vivezave:decimate=0,post",
    "-f dodavorad",
    "-f dodavorad:depth=2,denoise=4",
    "-f dodavorad:depth=4,depth_first,demo",
    "-f dodavorad:level=7,level_c=3,depth=0",
    "-f dodavorad:tune,depth=3",
    "-f dodavorad:tune,depth=2,depth_first,demo,level_c=4",
    "-f rodizirer",
    "-f rodizirer:mode=0",
    "-f rodizirer:mode=2,grow_mask=3",
    "-f rodizirer:mode=3,force",
    "-f rodizirer:mode=4",
    "-f rodizirer:mode=4,field_order=1,min_ill=1",
    "-f reil:il=0",
    "-f timecode",
};

// Splits on spaces; the appended space flushes the last word, and runs of spaces yield no empty
// words, e.g. " -o 420p" gives {"-o", "420p"}.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    for (const char c : text + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// The ISA name goes first, ahead of dulm's own arguments.
RunResult at_isa(cpu::Isa isa, const std::vector<std::string>& args, const std::string& input)
{
    std::vector<std::string> all = {cpu::isa_name(isa)};
    all.insert(all.end(), args.begin(), args.end());
    return run_program(DULM_AT_ISA_BINARY, all, input);
}

TEST(EveryIsaEndToEnd, FiltersGiveTheGenericFrames)
{
    // ISAs this processor lacks are reported as skipped rather than failing.
    for (const cpu::Isa isa : testing_isas::missing())
        std::printf("[  SKIPPED ] %s: this processor lacks it\n", cpu::isa_name(isa));
    for (const Clip& clip : kClips) {
        // The sample is made once per clip and its output is the input of every run.
        const RunResult sample = run_program(DULM_SAMPLE_BINARY, words(clip.options));
        ASSERT_EQ(sample.status, 0) << sample.err;
        for (const std::string& chain : kChains) {
            // Every chain runs with both chroma interlacing modes.
            for (const char* il : {"0", "1"}) {
                std::vector<std::string> args = {"-i", "420p:w=" + std::to_string(clip.width) + ",h=" +
                                                           std::to_string(clip.height) + ",il=" + il};
                for (const auto& w : words(chain + " -o 420p"))
                    args.push_back(w);
                // The generic run is the reference, so it must succeed before any other ISA is
                // compared.
                const RunResult generic = at_isa(cpu::Isa::generic, args, sample.out);
                ASSERT_EQ(generic.status, 0) << chain << ": " << generic.err;
                for (const cpu::Isa isa : testing_isas::runnable()) {
                    if (isa == cpu::Isa::generic)
                        continue;
                    const RunResult result = at_isa(isa, args, sample.out);
                    // Names the clip, chain, mode and ISA for each failure message.
                    const std::string where = clip.options + " | " + chain + " il=" + il + testing_isas::at(isa);
                    EXPECT_EQ(result.status, generic.status) << where;
                    // Compared with == so that a mismatch prints only "frames differ", not the
                    // frame bytes.
                    EXPECT_TRUE(result.out == generic.out) << where << ": frames differ";
                    EXPECT_EQ(result.err, generic.err) << where;
                }
            }
        }
    }
}

}  // namespace

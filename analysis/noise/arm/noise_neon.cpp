// The noise detection's counting kernel with NEON: v <= t is one unsigned
// compare, whose all-ones result subtracted adds 1. The other loops
// compiled for AArch64 vectorise well with NEON.
#include <arm_neon.h>

#include "analysis/noise/kernels.h"

namespace analysis {

namespace {

void count_blocks_neon(const std::uint8_t* values, std::size_t blocks, const Thresholds& thresholds, int groups,
                       CountLanes& lanes)
{
    // Four thresholds at a time: their counts of a block of 64 are sixteen
    // registers, their limits four more.
    constexpr std::size_t kGroup = kThresholdGroup;
    constexpr std::size_t kParts = kCountLanes / 16;
    const auto used = static_cast<std::size_t>(groups) * kThresholdGroup;
    for (std::size_t first = 0; first < used; first += kGroup) {
        uint8x16_t limit[kGroup];
        uint8x16_t count[kGroup][kParts];
        for (std::size_t t = 0; t < kGroup; ++t) {
            limit[t] = vdupq_n_u8(thresholds[first + t]);
            for (std::size_t p = 0; p < kParts; ++p)
                count[t][p] = vld1q_u8(lanes[first + t].data() + 16 * p);
        }
        const std::uint8_t* block = values;
        for (std::size_t b = 0; b < blocks; ++b, block += kCountLanes) {
            for (std::size_t p = 0; p < kParts; ++p) {
                const uint8x16_t v = vld1q_u8(block + 16 * p);
                for (std::size_t t = 0; t < kGroup; ++t)
                    count[t][p] = vsubq_u8(count[t][p], vcleq_u8(v, limit[t]));
            }
        }
        for (std::size_t t = 0; t < kGroup; ++t)
            for (std::size_t p = 0; p < kParts; ++p)
                vst1q_u8(lanes[first + t].data() + 16 * p, count[t][p]);
    }
}

}  // namespace

void NoiseKernels::Neon::write(NoiseDsp& dsp)
{
    dsp.count_blocks = count_blocks_neon;
}

}  // namespace analysis

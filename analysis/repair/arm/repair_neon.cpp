// The area search at the NEON level: 16 pixels, one block, a step in byte
// lanes, with the same unsigned-byte tests as the AVX2 version.
#include <arm_neon.h>

#include "analysis/repair/kernels.h"

namespace analysis {

namespace {

int area_row_neon(const AreaRows& rows, int width, int step, std::uint8_t* history, std::uint8_t* counts)
{
    const uint8x16_t step_v = vdupq_n_u8(static_cast<std::uint8_t>(std::clamp(step, 0, 255)));
    const uint8x16_t one = vdupq_n_u8(1);
    const uint8x16_t three = vdupq_n_u8(3);
    int total = 0;
    int x = 0;
    // Steps outside 0 ... 255 are left to the generic code.
    if (step >= 0 && step <= 255) {
        for (; x + kRepairBlockWidth <= width; x += kRepairBlockWidth) {
            const uint8x16_t r0 = vld1q_u8(rows.r0 + x);
            const uint8x16_t r1 = vld1q_u8(rows.r1 + x);
            const uint8x16_t r2 = vld1q_u8(rows.r2 + x);
            const uint8x16_t r3 = vld1q_u8(rows.r3 + x);
            const uint8x16_t smallest = vminq_u8(vminq_u8(vabdq_u8(r0, r1), vabdq_u8(r2, r1)), vabdq_u8(r3, r2));
            const uint8x16_t field = vmaxq_u8(vabdq_u8(r2, r0), vabdq_u8(r3, r1));
            const uint8x16_t r0_up = vcgtq_u8(r0, r1);
            const uint8x16_t r2_up = vcgtq_u8(r2, r1);
            const uint8x16_t r3_up = vcgtq_u8(r3, r2);
            // r0 and r2 on one side of r1; r3 against r2 the other way than r2 against r1.
            const uint8x16_t alternate = vbicq_u8(veorq_u8(r2_up, r3_up), veorq_u8(r0_up, r2_up));
            const uint8x16_t big = vcgtq_u8(smallest, step_v);
            const uint8x16_t smooth = vcgtq_u8(vqsubq_u8(smallest, field), field);
            const uint8x16_t flag = vandq_u8(vandq_u8(alternate, vandq_u8(big, smooth)), one);
            std::uint8_t* h = history + x;
            const uint8x16_t old = vld1q_u8(h);
            const int block = vaddvq_u8(vandq_u8(flag, old));
            vst1q_u8(h, vandq_u8(vorrq_u8(vaddq_u8(old, old), flag), three));
            counts[x / kRepairBlockWidth] = static_cast<std::uint8_t>(counts[x / kRepairBlockWidth] + block);
            total += block;
        }
    }
    if (x < width)
        total += kernels::area_row(kernels::shifted(rows, x), width - x, step, history + x,
                                   counts + x / kRepairBlockWidth);
    return total;
}

}  // namespace

void RepairKernels::Neon::write(RepairDsp& dsp)
{
    dsp.area_row = area_row_neon;
}

}  // namespace analysis

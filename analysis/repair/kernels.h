// The area search in plain C++: the generic reference, and the loop the
// compiler vectorises when a file built with wider vector flags includes
// this header. The unnamed namespace gives every including file its own
// copy, compiled with its own flags.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "analysis/repair/dsp.h"

namespace analysis {

namespace {

namespace kernels {

inline int area_row(const AreaRows& rows, int width, int step, std::uint8_t* __restrict history,
                    std::uint8_t* __restrict counts)
{
    const std::uint8_t* __restrict r0 = rows.r0;
    const std::uint8_t* __restrict r1 = rows.r1;
    const std::uint8_t* __restrict r2 = rows.r2;
    const std::uint8_t* __restrict r3 = rows.r3;
    int total = 0;
    for (int x0 = 0; x0 < width; x0 += kRepairBlockWidth) {
        const int end = std::min(x0 + kRepairBlockWidth, width);
        int count = 0;
        for (int x = x0; x < end; ++x) {
            const int a = r0[x] - r1[x];
            const int b = r2[x] - r1[x];
            const int c = r3[x] - r2[x];
            const int smallest = std::min(std::min(std::abs(a), std::abs(b)), std::abs(c));
            const int field = std::max(std::abs(r2[x] - r0[x]), std::abs(r3[x] - r1[x]));
            const bool alternate = ((a ^ b) >= 0) & ((b ^ c) < 0);
            const int flag = alternate & (smallest > step) & (2 * field < smallest);
            count += flag & history[x];
            history[x] = static_cast<std::uint8_t>(((history[x] << 1) | flag) & 3);
        }
        counts[x0 / kRepairBlockWidth] = static_cast<std::uint8_t>(counts[x0 / kRepairBlockWidth] + count);
        total += count;
    }
    return total;
}

// The rows from column x on.
inline AreaRows shifted(const AreaRows& rows, int x)
{
    return {rows.r0 + x, rows.r1 + x, rows.r2 + x, rows.r3 + x};
}

}  // namespace kernels

}  // namespace

}  // namespace analysis

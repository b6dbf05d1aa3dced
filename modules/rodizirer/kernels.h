// The deinterlacer's rebuild kernels in plain C++: the generic reference,
// and the loops the compiler vectorises when a file built with wider vector
// flags includes this header. The unnamed namespace gives every including
// file its own copy, compiled with its own flags.
#pragma once

#include <cstdint>

#include "modules/rodizirer/adaptive_kernels.h"
#include "modules/rodizirer/dsp.h"

namespace rodizirer {

namespace {

namespace kernels {

// Marked odd pixels of row y+1 become the average of rows y and y+2.
inline void interpolate_row(
    std::uint8_t* __restrict out, const std::uint8_t* __restrict above, const std::uint8_t* __restrict own,
    const std::uint8_t* __restrict below, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<std::uint8_t>(out[x] != 0 ? (above[x] + below[x] + 1) >> 1 : own[x]);
}

}  // namespace kernels

}  // namespace

}  // namespace rodizirer

// The four ways of rebuilding the marked pixels of one plane. `dst` holds
// the marks on entry (non-zero: marked) and the output on exit; `src` is the
// same plane of the emitted frame. Unmarked pixels always take `src`.
#pragma once

#include <cstdint>

namespace rodizirer {

// Marked pixels keep their mark value, so marked areas show white.
void deint_show(std::uint8_t* dst, const std::uint8_t* src, int width, int height);

// Even lines kept; marked odd lines edge-directed interpolated (width >= 12).
void deint_smart(std::uint8_t* dst, const std::uint8_t* src, int width, int height);

// Even lines kept; marked odd lines the average of the lines around them.
void deint_simple(std::uint8_t* dst, const std::uint8_t* src, int width, int height);

// Marked pixels blended with their vertical neighbours (1/4, 1/2, 1/4).
void deint_blend(std::uint8_t* dst, const std::uint8_t* src, int width, int height);

}  // namespace rodizirer

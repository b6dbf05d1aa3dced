// A plain, column-by-column rendering of the chroma resampling rules, used
// to prove the optimised row-pointer kernels equal on random planes.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

using Plane = std::vector<std::uint8_t>;

// The rules as plain case-by-case cascades.
struct Split {
    int first;
    int second;
};
Split split_even(int x, int d);
Split split_3_1(int x, int d);

Plane upsample_row_mpeg1(const Plane& src);
Plane upsample_row_mpeg2(const Plane& src);
void upsample_columns_progressive(Plane& plane, int width, int height);
void upsample_columns_interlaced(Plane& plane, int width, int height);
void columns_to_progressive(Plane& plane, int width, int height);
void columns_to_interlaced(Plane& plane, int width, int height);
Plane downsample(const Plane& src, int width, int height, bool mpeg1, bool interlaced);

}  // namespace reference

// Edge-directed interpolation of a missing line between two lines of one
// field: the value is taken along the direction in which the line above is
// found again in the line below, when that direction fits between them.
#pragma once

namespace analysis {

// The edge-directed value for the pixel between above[x] and below[x]
// (6 <= x <= width - 7: the search reaches six columns to each side).
int smart_value(const unsigned char* above, const unsigned char* below, int x);

// min(a, b) < t <= max(a, b).
constexpr bool between(int t, int a, int b)
{
    return ((b - t) < 0) != ((a - t) < 0);
}

// The rounded mean of two samples, halves up.
constexpr int average(int p, int q)
{
    return (p + q + 1) >> 1;
}

}  // namespace analysis

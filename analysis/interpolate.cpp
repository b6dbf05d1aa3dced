/*
 * Finds one value between two lines: pairs at most 7 apart take their mean; otherwise a search to
 * the left, then to the right, along the row below may replace that mean with the mean of a
 * slanted pair lying between above[x] and below[x].
 */
#include "analysis/interpolate.h"

#include <algorithm>
#include <cstdlib>

namespace analysis {

namespace {

// The direction, 1 ... 3, in which the value `a` is found again best on one
// side of the row below, or 0; d[k] = |a - B[x -/+ k]| for k = 2 ... 6.
int search_direction(const int* d, int best)
{
    const bool near = std::min(d[2], d[3]) < best;
    const int l = std::min({best, d[2], d[3]});
    const int mn = std::min(d[4], l);
    // A farther offset wins only by beating every nearer one: 3 when d[6] is below d[2] ... d[5]
    // and best, 2 when d[4] or d[5] beats everything nearer, and 1 when d[2] or d[3] beats best.
    if (d[6] < std::min(d[5], mn))
        return 3;
    if (d[4] < l || d[5] < mn)
        return 2;
    return near ? 1 : 0;
}

}  // namespace

int smart_value(const unsigned char* above, const unsigned char* below, int x)
{
    const int a = above[x];
    const int b = below[x];
    int best = std::abs(a - b);
    const int e = average(a, b);
    int f = e;
    if (best <= 7)
        return e;

    int d[7] = {};
    for (int k = 2; k <= 6; ++k)
        d[k] = std::abs(a - below[x - k]);
    if (const int j = search_direction(d, best); j != 0) {
        const int pa = above[x + j];
        const int pb = below[x - j];
        const int g = std::abs(pa - pb);
        if (g < best) {
            const int t = average(pa, pb);
            if (between(t, a, b)) {
                best = g;
                f = t;
            } else {
                f = e;
            }
        }
    }

    // best may have been lowered to the left-hand pair, so a right-hand slant must beat that pair
    // and not only the vertical difference.
    for (int k = 2; k <= 6; ++k)
        d[k] = std::abs(a - below[x + k]);
    if (const int j = search_direction(d, best); j != 0) {
        const int pa = above[x - j];
        const int pb = below[x + j];
        const int mean = average(pa, pb);
        if (std::abs(pa - pb) < best && between(mean, a, b))
            f = mean;
    }
    return f;
}

}  // namespace analysis

#include "modules/probe/verdict.h"

#include <algorithm>

namespace probe {

int min_comb_pixels(int width, int height)
{
    // One comb pixel in 4000 (every other row group is measured), and at least 8:
    // a moving outline combs far more, noise far less (the comb count
    // ignores small steps).
    const std::int64_t share = static_cast<std::int64_t>(width) * height / 4000;
    return static_cast<int>(std::max<std::int64_t>(8, share));
}

void add_frame(ClipStats& stats, int min_comb, std::int64_t self, std::int64_t top_over_previous,
               std::int64_t previous_over_bottom)
{
    const std::int64_t nearer = std::min(top_over_previous, previous_over_bottom);
    const std::int64_t farther = std::max(top_over_previous, previous_over_bottom);
    // The top field over the previous bottom field combing less points to
    // top field first: in a telecined frame that pair shows one picture, in
    // interlaced video those fields lie next to each other in time.
    const bool top_pair = top_over_previous <= previous_over_bottom;
    if (self >= min_comb && self >= 2 * nearer) {
        stats.repairable += 1;
        stats.top_first += top_pair ? 1 : 0;
    } else if (nearer >= min_comb && nearer >= 2 * self) {
        stats.progressive += 1;
    } else if (farther >= min_comb && 2 * farther >= 3 * nearer && 2 * self >= nearer && self <= 2 * nearer) {
        stats.interlaced += 1;
        stats.top_first += top_pair ? 1 : 0;
    }
}

Verdict classify(const ClipStats& s)
{
    const std::int64_t moving = s.moving();
    const FieldOrder order = 2 * s.top_first >= s.repairable + s.interlaced ? FieldOrder::tff : FieldOrder::bff;
    if (moving == 0)
        return {Scan::progressive, FieldOrder::none};
    // Telecine: two frames in five repairable, one in five (the repeated
    // field) combing like interlaced video, the rest clean.
    if (4 * s.repairable >= moving && 10 * s.repairable <= 6 * moving && 10 * s.interlaced <= 4 * moving)
        return {Scan::telecined, order};
    if (10 * s.interlaced >= 7 * moving && 10 * s.repairable <= moving)
        return {Scan::interlaced, order};
    if (10 * s.progressive >= 7 * moving && 10 * s.repairable <= moving && 10 * s.interlaced <= 2 * moving)
        return {Scan::progressive, FieldOrder::none};
    return {Scan::mixed, order};
}

const char* scan_name(Scan scan)
{
    switch (scan) {
    case Scan::progressive: return "progressive";
    case Scan::telecined: return "telecined";
    case Scan::interlaced: return "interlaced";
    case Scan::mixed: return "mixed";
    }
    return "progressive";
}

const char* order_name(FieldOrder order)
{
    switch (order) {
    case FieldOrder::tff: return "tff";
    case FieldOrder::bff: return "bff";
    case FieldOrder::none: return "none";
    }
    return "none";
}

}  // namespace probe

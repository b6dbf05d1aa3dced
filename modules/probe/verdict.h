// What a clip is, from three comb counts per frame: the frame itself (its
// top and bottom field), its top field over the previous frame's bottom
// field, and the previous frame's top field over its bottom field.
//
// A progressive frame that moves combs little in itself and much against
// either neighbour. 3:2 telecine combs two frames in five in themselves,
// and pairing such a frame's field with its neighbour's removes it. In
// interlaced video the frame and the weave whose fields lie next to each
// other in time comb alike, the other weave (three fields apart) clearly
// more: which one tells the field order. Frames that match none of these
// (a still picture) don't count.
#pragma once

#include <cstdint>

namespace probe {

enum class Scan { progressive, telecined, interlaced, mixed };
enum class FieldOrder { none, tff, bff };

struct ClipStats {
    std::int64_t progressive = 0;  // moving frames clean in themselves
    std::int64_t repairable = 0;   // frames combed in themselves that a neighbour's field repairs
    std::int64_t interlaced = 0;   // frames combed like interlaced video
    std::int64_t top_first = 0;    // repairable or interlaced frames that point to the top field first
    std::int64_t moving() const { return progressive + repairable + interlaced; }
};

// Comb pixels below which a count (over every other row group of the rows
// measured, `height` of them) is too small to tell anything.
int min_comb_pixels(int width, int height);

// Adds one frame: `self` its own comb count, `top_over_previous` and
// `previous_over_bottom` the two weaves with the previous frame.
void add_frame(ClipStats& stats, int min_comb, std::int64_t self, std::int64_t top_over_previous,
               std::int64_t previous_over_bottom);

struct Verdict {
    Scan scan;
    FieldOrder order;
};

Verdict classify(const ClipStats& stats);

const char* scan_name(Scan scan);
const char* order_name(FieldOrder order);

}  // namespace probe

// Repair of the combed areas left in a frame: areas where the two fields
// plainly disagree (rows alternating over four lines in blocks of the
// frame) get the pixels that stand out of them rebuilt from the top field,
// with edge-directed interpolation; the rest of the frame stays as it was.
// Frames without such areas are not touched at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/repair/dsp.h"
#include "image/image.h"

namespace analysis {

// Blocks in which combed pixels are counted (kRepairBlockWidth columns,
// dsp.h): whole row groups (two line pairs per four rows), so a block never
// mixes half a field.
inline constexpr int kRepairBlockRows = 8;

// Steps are luma differences, compared strictly: a step counts when it is
// more than the limit.
struct RepairLimits {
    int area_step;     // steps of the four-row test that finds combed areas
    int area_minimum;  // combed pixels a block needs to be a combed area
    int pixel_step;    // steps of the three-row test of the pixels rebuilt
    int grow;          // columns added at each side of the rebuilt runs
};

// Work memory repair_combed_areas needs for frames of width x height.
std::size_t repair_scratch_bytes(int width, int height);

// Whether the combed areas of `frame` reach across more than a third of its
// rows of blocks: combing all over the picture (an orphan field at an
// edit), not confined to a band of rows (a title over the film).
bool combed_across(const Image444& frame, const RepairLimits& limits, std::uint8_t* scratch);

// Whether `frame` has combed areas. When it has, `out` (same geometry)
// receives the frame with the odd rows of those areas rebuilt; when it has
// none, `out` is left alone.
bool repair_combed_areas(const Image444& frame, Image444& out, const RepairLimits& limits, std::uint8_t* scratch);

}  // namespace analysis

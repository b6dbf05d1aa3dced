// The optional post-processing of both modes: a frame that still combs
// after field matching leaves with its combed areas rebuilt; any other frame
// leaves exactly as field matching made it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/repair/repair.h"
#include "core/module.h"

namespace vivezave {

struct PostRepair {
    int enabled;
    analysis::RepairLimits limits;
    Image444 repaired;       // the frame with its combed areas rebuilt
    std::uint8_t* scratch;   // work memory of the area search
};

// Bytes of the frame and work memory the post-processing needs (0 when off).
std::size_t post_repair_bytes(const Module* m, bool enabled);

// Sets up the post-processing on `memory` (post_repair_bytes of it).
void post_repair_init(PostRepair& post, const Module* m, bool enabled, std::uint8_t* memory);

// Whether the post-processing is on and `frame` combs across the picture
// (an orphan field) rather than in areas (a title over the film).
bool combed_across(PostRepair& post, const Image444& frame);

// The frame to pass downstream: `frame` itself, or its repaired copy.
Image444* post_repair(PostRepair& post, Image444& frame);

}  // namespace vivezave

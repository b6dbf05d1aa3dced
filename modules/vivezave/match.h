// Field matching without decimation (decimate=0): every frame leaves rebuilt
// from the field pair that shows one picture, the rate and the frame count
// unchanged. For progressive material whose fields are shifted by one (PAL
// 2:2, shifted 30p): each picture there spans the second field of one frame
// and the first field of the next.
#pragma once

#include "core/module.h"
#include "modules/vivezave/state.h"

namespace vivezave {

// Set-up of the mode after the parameters were read; 1 on success.
int init_matching(Module* m, const Settings& settings);

}  // namespace vivezave

// The tuned automatic mode: noise levels and the temporal depth chosen to
// fit the clip, from what the noise meter finds (estimate.h).
//
// Flat colour with outlines (line art) takes a high level, about five
// times the noise's standard deviation, and the deepest temporal buffer:
// the true steps there are far larger than any level, so a high level
// removes the noise and loses nothing. Texture and detail hold true steps
// of the noise's own size, so they take about three times the standard
// deviation, and moving detail little temporal depth. A clip without
// noise is left alone. The measures are smoothed over the frames, so the
// settings change gradually and nothing flickers.
#pragma once

#include "analysis/noise/estimate.h"
#include "analysis/noise/levels.h"

namespace analysis {

// What the mode chose for one frame: its levels and how many frames on
// each side of it the temporal stage takes in (at most the buffer's depth).
struct TunedSettings {
    PlaneLevels levels;
    int reach;
};

// The measures smoothed over the frames so far, in 256ths of their units.
struct Tuner {
    int frames = 0;
    bool first_had_changes = false;
    int sigma[3] = {0, 0, 0};  // sixteenths of a level
    int flat = 0;              // per mille of the luma tiles
    int still = 0;             // per mille of the luma tiles
    int grain = 0;             // 256 when every frame had coarse grain

    // Takes a frame's measures in and returns its settings, with a reach of
    // at most `depth`.
    TunedSettings next(const FrameNoise& noise, int depth);
    void restart() { frames = 0; }
};

}  // namespace analysis

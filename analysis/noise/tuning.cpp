#include "analysis/noise/tuning.h"

#include <algorithm>

namespace analysis {

namespace {

// Each frame moves the smoothed measures a quarter of the way to its own.
constexpr int kSmoothing = 4;

int smooth(int held, int value, int frames)
{
    const int target = value * 256;
    return frames == 0 ? target : held + (target - held) / kSmoothing;
}

// Below this standard deviation (sixteenths) a plane counts as clean.
constexpr int kCleanSigma = 10;

// The level as a multiple of the standard deviation s (tenths). Texture
// and detail take less the noisier the clip: from 4.6 s down by 0.4 for
// each level of s, to 2.8 s. Flat colour takes 4.3 s, and from s = 4.5 on
// 0.12 less for each level more, as the finest outlines come nearer the
// noise. Pictures between these shares of flat tiles (per mille) take a
// mix. Grain larger than a pixel takes 2.8 s anywhere: the spatial stage
// removes little of it, so a higher level only blurs.
constexpr int kDetailFactor = 46;
constexpr int kDetailFactorStep = 4;
constexpr int kLeastDetailFactor = 28;
constexpr int kFlatFactor = 43;
constexpr int kFlatFactorBase = 485;  // hundredths, less 12 for each level
constexpr int kFlatFactorStep = 12;
constexpr int kGrainFactor = 28;
constexpr int kDetailedPicture = 700;
constexpr int kFlatPicture = 900;

int level_for(int sigma256, int flat, bool grain)
{
    const int sigma = sigma256 / 256;
    if (sigma < kCleanSigma)
        return 0;
    int factor = kGrainFactor;
    if (!grain) {
        const int detail = std::max(kLeastDetailFactor, kDetailFactor - kDetailFactorStep * sigma / kSigmaUnit);
        const int flat_colour =
            std::max(detail, std::min(kFlatFactor, (kFlatFactorBase * kSigmaUnit - kFlatFactorStep * sigma) /
                                                       (10 * kSigmaUnit)));
        const int f = std::clamp(flat, kDetailedPicture, kFlatPicture) - kDetailedPicture;
        factor = detail + (flat_colour - detail) * f / (kFlatPicture - kDetailedPicture);
    }
    const int level = (sigma * factor + 80) / 160;
    return std::clamp(level, 1, 255);
}

// The temporal reach: none while much of the picture moves (averaging
// moving detail with whatever happens to match smears it), the whole depth
// of three where nearly all of it stands still.
constexpr int kStillFirst = 450;
constexpr int kStillStep = 100;
constexpr int kMaxReach = 3;

int reach_for(int still)
{
    return std::clamp((still - kStillFirst) / kStillStep, 0, kMaxReach);
}

}  // namespace

TunedSettings Tuner::next(const FrameNoise& noise, int depth)
{
    // The first frame has no frame before it, so its measures are only a
    // first guess: the second one's replace them.
    if (frames == 1 && !first_had_changes)
        frames = 0;
    first_had_changes = frames == 0 && noise.with_changes;
    const PlaneNoise* planes[3] = {&noise.y, &noise.cb, &noise.cr};
    for (int p = 0; p < 3; ++p)
        sigma[p] = smooth(sigma[p], planes[p]->sigma, frames);
    flat = smooth(flat, noise.y.flat, frames);
    still = smooth(still, noise.y.still, frames);
    grain = smooth(grain, noise.y.grain ? 1 : 0, frames);
    frames += 1;

    const int f = flat / 256;
    TunedSettings t{};
    const bool coarse = grain > 128;
    t.levels.y = level_for(sigma[0], f, coarse);
    t.levels.cb = level_for(sigma[1], f, coarse);
    t.levels.cr = level_for(sigma[2], f, coarse);
    const int wanted = t.levels.y == 0 ? 0 : reach_for(still / 256);
    t.reach = std::min(wanted, depth);
    return t;
}

}  // namespace analysis

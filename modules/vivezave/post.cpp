#include "modules/vivezave/post.h"

#include "modules/common.h"

namespace vivezave {

namespace {

// Pixels of a 16 x 8 block (32 positions of each of its four row groups'
// rows) that must alternate plainly before the block counts as combed: a
// moving edge of one pixel per field crossing the block gives four, one of
// a few pixels a field many more; lone alternating pixels of a drawing do
// not reach it.
constexpr int kAreaMinimum = 8;
// Steps of those alternations: above the deinterlacer's default noise
// level, so that a fade made on the video (two fields a few levels apart)
// counts; the fields must each be far smoother than that.
constexpr int kAreaNoise = 10;
// The pixels rebuilt in and around a combed area stand out of both lines
// around them by more than the deinterlacer's default noise level.
constexpr int kPixelNoise = 8;
constexpr int kGrow = 2;

}  // namespace

std::size_t post_repair_bytes(const Module* m, bool enabled)
{
    if (!enabled)
        return 0;
    Image444 sizing{};
    m->host.image444_init(&sizing, m->width, m->height, nullptr);
    return static_cast<std::size_t>(sizing.total_size) + analysis::repair_scratch_bytes(m->width, m->height);
}

void post_repair_init(PostRepair& post, const Module* m, bool enabled, std::uint8_t* memory)
{
    post.enabled = enabled ? 1 : 0;
    post.limits = {modules::comb_threshold(kAreaNoise), kAreaMinimum, modules::comb_threshold(kPixelNoise), kGrow};
    post.repaired = {};
    post.scratch = nullptr;
    if (!enabled)
        return;
    post.scratch = m->host.image444_init(&post.repaired, m->width, m->height, memory);
}

Image444* post_repair(PostRepair& post, Image444& frame)
{
    if (post.enabled == 0 || !analysis::repair_combed_areas(frame, post.repaired, post.limits, post.scratch))
        return &frame;
    return &post.repaired;
}

}  // namespace vivezave

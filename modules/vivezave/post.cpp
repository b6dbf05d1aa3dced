#include "modules/vivezave/post.h"

namespace vivezave {

namespace {

// Combed pixels (flagged in two row groups in a row) a 16 x 8 block needs
// to count as a combed area: a moving edge of one pixel per field crossing
// the block gives four, one of a few pixels a field many more; lone
// alternating pixels of a drawing do not reach it.
constexpr int kAreaMinimum = 8;
// Steps of those alternations: 13 levels and more, so that a fade made on
// the video (two fields a few levels apart) counts; each field must change
// less than half as much on its own.
constexpr int kAreaStep = 12;
// The pixels rebuilt in and around a combed area stand out of both lines
// around them by 12 levels and more (the deinterlacer's default noise
// level).
constexpr int kPixelStep = 11;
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
    post.limits = {kAreaStep, kAreaMinimum, kPixelStep, kGrow};
    post.repaired = {};
    post.scratch = nullptr;
    if (!enabled)
        return;
    post.scratch = m->host.image444_init(&post.repaired, m->width, m->height, memory);
}

bool combed_across(PostRepair& post, const Image444& frame)
{
    return post.enabled != 0 && analysis::combed_across(frame, post.limits, post.scratch);
}

Image444* post_repair(PostRepair& post, Image444& frame)
{
    if (post.enabled == 0 || !analysis::repair_combed_areas(frame, post.repaired, post.limits, post.scratch))
        return &frame;
    return &post.repaired;
}

}  // namespace vivezave

// Filter "vivezave": cartoon-oriented inverse telecine. It buffers frames,
// finds the combed pair in each group of five telecined frames, rebuilds one
// progressive frame from its fields, drops the other, and so passes four
// frames downstream for every five received (the rate becomes 4/5).
#include <climits>
#include <cstddef>
#include <cstdint>

#include "analysis/comb/weave.h"
#include "core/registry.h"
#include "modules/common.h"
#include "modules/vivezave/match.h"
#include "modules/vivezave/register.h"
#include "modules/vivezave/state.h"
#include "modules/vivezave/trace.h"

namespace vivezave {

namespace {

// Its lower bound 2 matches buffer_depth, which also caps depth at INT_MAX / 5 so that the frame
// capacity fits an int.
void help_depth(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Maximum number of buffered telecine groups",
                   "Each telecine group consist of 5 frames.\n"
                   "Small values may decrease an accuracy for low motion scenes,\n"
                   "large values may cause the wrong telecine detection for short scenes.",
                   p->def, 2, INT_MAX);
}

void help_cine_hi(const ParamDesc* p, const HelpOps* ops)
{
    // verify_group drops the phase when 4 × merged ill > cine_hi × base; the default 12 means the
    // rebuild combs more than three times the group's background.
    ops->int_param(p->name, "High interlacing coefficient",
                   "The interlacing ratio of a highly interlaced frame\n"
                   "to the average interlacing of a telecine group scaled by 4.\n"
                   "This value must be greater than cine_lo.",
                   p->def, 0, INT_MAX);
}

void help_cine_lo(const ParamDesc* p, const HelpOps* ops)
{
    // With the default 6, a frame counts as combed in verify_group and in the output patches when
    // its ill exceeds 1.5 times the base.
    ops->int_param(p->name, "Low interlacing coefficient",
                   "The interlacing ratio of an interlaced frame\n"
                   "to the average interlacing of a telecine group scaled by 4.\n"
                   "This value must be lower than cine_hi.",
                   p->def, 0, INT_MAX);
}

void help_cine_huge(const ParamDesc* p, const HelpOps* ops)
{
    // recombine_pair compares 4 × merged against cine_huge × the other level; the default 100
    // means more than 25 times.
    ops->int_param(p->name, "Interlacing verification coefficient",
                   "If the interlacing ratio of a recombined frame\n"
                   "to the average interlacing of a telecine group scaled by 4\n"
                   "exceeds this value, it will be considered as a telecine mismatch.",
                   p->def, 0, INT_MAX);
}

void help_cine_depth(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Minimum number of groups for weak telecine detection", "", p->def, 0, INT_MAX);
}

void help_ill_sens(const ParamDesc* p, const HelpOps* ops)
{
    // Unlike the cine_* values this ratio is not scaled by 4: verify_group compares base against
    // prev_ill × ill_sens directly.
    ops->int_param(p->name, "Interlacing level ratio for a new scene detection", "", p->def, 0, INT_MAX);
}

void help_noise(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Noise threshold for the interlacing detector", "", p->def, 0, 12192);
}

void help_field_order(const ParamDesc* p, const HelpOps* ops)
{
    // Three choices numbered from -1, each value followed by its description.
    ops->enum_param(p->name, "Field order of the telecine", "", p->def, 3, -1,
                    "- as the stream says (top field first for raw video);", 0, "- top field first;", 1,
                    "- bottom field first.");
}

void help_post(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Rebuild the combed areas left after field matching",
                    "Opt-in: a frame that still combs in areas (60i titles, credits or\n"
                    "effects over the film, a fade made on the video) gets only those\n"
                    "areas rebuilt from the top field and keeps its picture; a frame\n"
                    "combed across the picture (an orphan field at an edit) is replaced\n"
                    "by a neighbour as without it. Every other pixel, and every frame\n"
                    "that matched cleanly, leaves as it would without it.",
                    p->def, nullptr, nullptr);
}

void help_decimate(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Drop one frame in five (inverse telecine)",
                    "0 matches fields without dropping any frame, for progressive material\n"
                    "whose fields are shifted by one (PAL 2:2, shifted 30p): each frame\n"
                    "is rebuilt from the field pair that shows one picture, and the rate\n"
                    "and the frame count stay as they are (depth and the cine_*\n"
                    "settings play no part then).",
                    p->def, nullptr, nullptr);
}

void help_debug(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Enable debug information", "", p->def, nullptr, nullptr);
}

// Each entry gives a name, a default and the offset of the int in Settings that dulm_parse_args
// writes; the null entry ends the table. With depth 30 the buffer holds 150 frames.
constexpr ParamDesc kParams[] = {
    {"depth", 30, offsetof(Settings, depth), help_depth},
    {"cine_hi", 12, offsetof(Settings, cine_hi), help_cine_hi},
    {"cine_lo", 6, offsetof(Settings, cine_lo), help_cine_lo},
    {"cine_huge", 100, offsetof(Settings, cine_huge), help_cine_huge},
    {"cine_depth", 4, offsetof(Settings, cine_depth), help_cine_depth},
    {"ill_sens", 4, offsetof(Settings, ill_sens), help_ill_sens},
    {"noise", 48, offsetof(Settings, noise), help_noise},
    {"field_order", -1, offsetof(Settings, field_order), help_field_order},
    {"post", 0, offsetof(Settings, post), help_post},
    {"decimate", 1, offsetof(Settings, decimate), help_decimate},
    {"debug", 0, offsetof(Settings, debug), help_debug},
    {nullptr, 0, 0, nullptr},
};

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Cartoon-oriented inverse telecine filter", "", kParams);
}

// priv points at the CineState that init places at the start of the allocated block. The matching
// mode installs its own hooks, so this cast only meets decimating state.
CineState& state_of(Module* m)
{
    return *static_cast<CineState*>(m->priv);
}

// A frame is copied into slot count before any decision. When count reaches capacity, the
// full-buffer branch forces a phase instead of waiting for another frame.
int process_image(Module* m, Image444* image)
{
    CineState& s = state_of(m);
    warn_if_progressive(m, *image, s.progressive_warned);
    CineFrame& slot = s.at(s.count);
    s.host().image_copy(&slot.image, image);
    // The ill of each slot is the incoming frame's combing against itself, measured once here.
    // Later decisions read the stored value even after the slot's image is patched.
    slot.ill = analysis::weave_comb(*image, *image, s.noise);
    s.count += 1;

    // Nothing is decided until a full group of five frames lies beyond the pre-group.
    if (s.count - s.pre_cine <= 4)
        return 1;
    // With a phase held, the next group is verified first; output happens only if the phase
    // survives verification, otherwise detection is tried again.
    if (s.cine >= 0) {
        verify_group(s, s.pre_cine);
        if (s.cine >= 0)
            return output_groups(s);
    }
    // Detection needs at least two groups; buffer_depth's minimum of 2 guarantees the buffer can
    // reach ten frames.
    if (s.count >= 10 && detect_cine(s))
        return output_groups(s);
    if (s.count == s.capacity) {
        if (s.debug != 0)
            trace_line(s, "Buffer is full (count=%d)\n", s.count);
        force_cine(s);
        return output_groups(s);
    }
    return 1;
}

// Clears the per-input phase and buffer bookkeeping but leaves the frame images in place. locked
// and passed are left alone, so finish can still read them for its warning.
void reset_after_input(CineState& s)
{
    s.count = 0;
    s.cine = -1;
    s.cine_new = 0;
    s.pre_cine = 0;
    s.delta = 0;
    s.prev_ill = 0;
    s.weak_pos = -1;
    s.out_count = 0;
}

int finish(Module* m, Image444*)
{
    CineState& s = state_of(m);
    int result = 1;
    // Drains whole groups, forcing a phase whenever none is held. The loop stops once fewer than
    // five frames lie beyond the pre-group, since output_groups works on full groups.
    while (s.count > 4) {
        if (s.cine < 0)
            force_cine(s);
        if (s.count - s.pre_cine <= 4)
            break;
        if (output_groups(s) == 0) {
            result = 0;
            break;
        }
    }
    // flush_tail passes the leftover frames, dropping at most the second frame of one pair.
    if (result != 0 && s.count > 0)
        result = flush_tail(s);
    // Frames were dropped though no 3:2 pattern ever showed: the input is
    // most likely not telecined, and a fifth of it is lost.
    if (result != 0 && s.locked == 0 && s.passed < m->frame_count)
        m->host.log_warning("[%s] Warning: No 3:2 pattern found in %d frames, the input does not look telecined: "
                            "%d frames were dropped!\n",
                            kName, m->frame_count, m->frame_count - s.passed);
    // locked and passed are cleared here, after the warning has used them, so the next input
    // starts fresh.
    reset_after_input(s);
    s.locked = 0;
    s.passed = 0;
    return result;
}

// The rate becomes 4/5: 30000/1001 -> 24000/1001, 24/1 -> 96/5. Fails when
// the result does not fit 32-bit numbers.
bool scale_rate(Module* m)
{
    // Only the numerator is scaled when it divides by 5, for example 25/1 to 20/1. Otherwise the
    // denominator is multiplied by 5, with both checked in 64 bits. On failure m->fps and
    // m->fps_div are unchanged.
    const std::int64_t f = 4 * static_cast<std::int64_t>(m->fps);
    if (f % 5 == 0) {
        m->fps = static_cast<int>(f / 5);
        return true;
    }
    const std::int64_t div = 5 * static_cast<std::int64_t>(m->fps_div);
    if (f > INT_MAX || div > INT_MAX) {
        m->host.log_error("[%s] Error: Frame rate %d/%d times 4/5 does not fit 32-bit numbers!\n", kName, m->fps,
                          m->fps_div);
        return false;
    }
    m->fps = static_cast<int>(f);
    m->fps_div = static_cast<int>(div);
    return true;
}

// Buffer depth in groups after the cine_depth rule, or 0 after reporting.
int buffer_depth(const Module* m, const Settings& settings)
{
    // depth is raised to cine_depth + 1 when cine_depth is not below it: depth 3 with cine_depth 4
    // becomes 5, while the defaults 30 and 4 stay 30.
    std::int64_t depth = settings.depth;
    if (settings.cine_depth >= depth)
        depth = static_cast<std::int64_t>(settings.cine_depth) + 1;
    if (depth > INT_MAX / 5) {
        m->host.log_error("[%s] Error: Depth too large: depth=%lld > %d !\n", kName, static_cast<long long>(depth),
                          INT_MAX / 5);
        return 0;
    }
    // At least two groups, so the count >= 10 detection in process_image can be reached.
    if (depth < 2) {
        m->host.log_error("[%s] Error: Depth too small: depth=%d < %d !\n", kName, static_cast<int>(depth), 2);
        return 0;
    }
    return static_cast<int>(depth);
}

int init(Module* m)
{
    if (!modules::check_field_height(m, kName))
        return 0;
    Settings settings{};
    if (m->host.dulm_parse_args(&settings, m->args, kParams, kName) == 0)
        return 0;
    modules::as_switches(settings.debug, settings.post, settings.decimate);
    if (settings.field_order < -1 || settings.field_order > 1) {
        m->host.log_error("[%s] Error: Unknown field order: field_order=%d (allowed: -1, 0, 1)!\n", kName,
                          settings.field_order);
        return 0;
    }
    // The matching mode branches off before the depth checks and the rate scaling, so its rate and
    // frame count stay as received.
    if (settings.decimate == 0)
        return init_matching(m, settings);
    const int depth = buffer_depth(m, settings);
    if (depth == 0)
        return 0;
    const int capacity = depth * 5;

    Image444 sizing{};
    m->host.image444_init(&sizing, m->width, m->height, nullptr);
    const auto frame_bytes = static_cast<std::size_t>(sizing.total_size);
    std::size_t bytes = 0;
    const std::size_t post_bytes = post_repair_bytes(m, settings.post != 0);
    // One block holds CineState, then capacity CineFrame records, then capacity frames of pixels,
    // then the post-processing memory. Its size is computed with overflow checks.
    if (__builtin_mul_overflow(frame_bytes + sizeof(CineFrame), static_cast<std::size_t>(capacity), &bytes) ||
        __builtin_add_overflow(bytes, sizeof(CineState) + post_bytes, &bytes)) {
        m->host.log_error("[%s] Error: Buffer of %d frames of %dx%d is too large!\n", kName, capacity, m->width,
                          m->height);
        return 0;
    }
    // The memory check names the setting that determined the depth.
    const bool cine_sized = settings.cine_depth >= settings.depth;
    if (!modules::plan_fits_memory(m, kName, cine_sized ? "cine_depth" : "depth",
                                   cine_sized ? settings.cine_depth : settings.depth, bytes))
        return 0;
    // The rate is changed only after every check that can still refuse the plan, and before
    // allocating.
    if (!scale_rate(m))
        return 0;

    auto* block = static_cast<std::uint8_t*>(m->host.host_alloc(bytes, kName));
    auto* s = reinterpret_cast<CineState*>(block);
    s->frames = reinterpret_cast<CineFrame*>(block + sizeof(CineState));
    s->capacity = capacity;
    std::uint8_t* pixels = block + sizeof(CineState) + sizeof(CineFrame) * static_cast<std::size_t>(capacity);
    // image444_init returns the first byte past the frame it laid out, so the frames follow each
    // other and the post memory follows the last one.
    for (CineFrame& frame : s->slots()) {
        pixels = m->host.image444_init(&frame.image, m->width, m->height, pixels);
        frame.ill = 0;
    }
    post_repair_init(s->post, m, settings.post != 0, pixels);
    s->cine_hi = settings.cine_hi;
    s->cine_lo = settings.cine_lo;
    s->cine_huge = settings.cine_huge;
    s->cine_depth = settings.cine_depth;
    s->ill_sens = settings.ill_sens;
    s->noise = settings.noise;
    s->debug = settings.debug;
    // The stream's field order is read here, before the scan is overwritten below; field_order 1
    // forces bottom first, and -1 follows the stream.
    s->bottom_first =
        settings.field_order == 1 || (settings.field_order == -1 && m->stream.scan == kScanBottomFirst) ? 1 : 0;
    s->locked = 0;
    s->passed = 0;
    s->progressive_warned = 0;
    s->module = m;
    // Sets count to 0, the phase to undecided (-1) and weak_pos to -1 before the first frame
    // arrives.
    reset_after_input(*s);

    // The frames leave progressive, one picture each.
    m->stream.scan = kScanProgressive;
    // The hooks reach the state only through priv, so it is set together with them; close frees
    // the single block.
    m->priv = s;
    m->process_image = process_image;
    m->finish = finish;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

}  // namespace vivezave

void register_vivezave()
{
    // Makes the filter available under kName, with init and help as its entry points.
    reg_module(&filter_registry, vivezave::kName, vivezave::init, vivezave::help);
}

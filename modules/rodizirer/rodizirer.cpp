// Filter "rodizirer": cartoon-oriented area-based deinterlacer. It marks
// the combed line pairs of each frame, keeps the marks only where the
// picture moves across the previous, current and next frame, and rebuilds
// the marked pixels; everything else passes bit for bit. Output is delayed
// by one frame.
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "analysis/areas/marks.h"
#include "core/registry.h"
#include "modules/common.h"
#include "modules/rodizirer/adaptive.h"
#include "modules/rodizirer/modes.h"
#include "modules/rodizirer/register.h"

namespace rodizirer {

namespace {

// The name used for registration and as the prefix of every log and error line.
constexpr const char* kName = "rodizirer";

// dulm_parse_args fills these fields through the offsets in kParams, so each field must stay an
// int that matches its entry.
struct Settings {
    int mode;
    int noise;
    int motion;
    int force;
    int min_ill;
    int grow_mask;
    int debug;
    int field_order;
};

// The values match the mode parameter; init rejects anything outside 0 to 4 before the cast is
// used.
enum class Mode { show = 0, smart = 1, simple = 2, blend = 3, adaptive = 4 };

// ring holds the previous, current and next frames. in_slot is where the next input goes, and
// out_slot is the frame to emit. pending counts inputs not yet emitted, and filled counts usable
// slots, including copies.
struct DeintState {
    Settings settings;
    int warned;
    std::array<Image444, 3> ring;
    int pending;
    int in_slot;
    int out_slot;
    int filled;
    FieldChoice field;  // mode 4: the field kept
    int emitted;        // frames emitted in this sequence
    int flushing;       // 1 while finish emits: the next frame is a stand-in
};

void help_mode(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Deinterlacing mode",
                    "Mode 4 (opt-in) rebuilds the whole second field of every frame:\n"
                    "it keeps the field that comes first in time, weaves where the\n"
                    "picture stands still or a drawing is held, and elsewhere takes\n"
                    "the average of the fields before and after, moved towards an\n"
                    "interpolation within the frame as far as they disagree. It suits\n"
                    "truly interlaced material of every kind: cartoons, textures,\n"
                    "camera footage. Modes 1 to 3 repair only combed moving areas.",
                    p->def, 5, 0, "- just mark interlaced areas;", 1, "- smart linear interpolation;", 2,
                    "- simple linear interpolation;", 3, "- blend fields together;", 4,
                    "- motion-adaptive interpolation of the whole field.");
}

void help_noise(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Noise threshold for the interlacing detector",
                   "If you see too much false interlacing, increase this value.", p->def, 0, 12192);
}

void help_motion(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Motion detection sensitivity",
                   "With smaller values more areas will be consider as moving\n"
                   "and get deinterlaced. The 0 value disables motion detection.",
                   p->def, 0, 65025);
}

void help_force(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Disable the interlacing detection", "All moving areas will be deinterlaced.", p->def,
                    "", "");
}

void help_min_ill(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Minimum interlacing level to perform deinterlacing",
                   "The 0 value means deinterlace all frames.", p->def, 0, 1000);
}

void help_grow_mask(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Expand detected interlaced area by this amount of pixels", "", p->def, 0, INT_MAX);
}

void help_debug(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Enable debug information", "", p->def, "", "");
}

void help_field_order(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Field order (mode 4 only)", "Mode 4 keeps the first field in time.", p->def, 3, -1,
                    "- as the stream says (top field first for raw video);", 0, "- top field first;", 1,
                    "- bottom field first.");
}

// Each entry gives the parameter name, its default, its offset in Settings and its help printer.
// The null entry ends the table.
constexpr ParamDesc kParams[] = {
    {"mode", 1, offsetof(Settings, mode), help_mode},
    {"noise", 8, offsetof(Settings, noise), help_noise},
    {"motion", 64, offsetof(Settings, motion), help_motion},
    {"force", 0, offsetof(Settings, force), help_force},
    {"min_ill", 0, offsetof(Settings, min_ill), help_min_ill},
    {"grow_mask", 2, offsetof(Settings, grow_mask), help_grow_mask},
    {"debug", 0, offsetof(Settings, debug), help_debug},
    {"field_order", -1, offsetof(Settings, field_order), help_field_order},
    {nullptr, 0, 0, nullptr},
};

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Cartoon-oriented area based deinterlace filter",
                "This filter interpolates or blends fields\nin moving areas of an interlaced video.", kParams);
}

// priv points at the start of the block that init allocates, where DeintState lies before the
// frame buffers.
DeintState& state_of(Module* m)
{
    return *static_cast<DeintState*>(m->priv);
}

using PlaneFn = void (*)(std::uint8_t*, const std::uint8_t*, int, int);

// All three planes share the frame's width and height, so one function rebuilds each of them in
// turn.
void rebuild(Image444& image, const Image444& cur, PlaneFn fn)
{
    fn(image.y, cur.y, image.width, image.height);
    fn(image.cb, cur.cb, image.width, image.height);
    fn(image.cr, cur.cr, image.width, image.height);
}

// Whether the marked share of the frame (per mille) reaches min_ill,
// compared as exact products.
bool interlaced_enough(const Settings& s, std::int64_t mark_count, const Image444& image)
{
    // A zero or negative min_ill turns the threshold off.
    if (s.min_ill <= 0)
        return true;
    // For 720x576 (414720 pixels) and min_ill 10, the frame needs mark_count * 1000 >= 4147200,
    // which is at least 4148 marks. The 64-bit products keep this from overflowing.
    return mark_count * 1000 >= static_cast<std::int64_t>(image.pixels) * s.min_ill;
}

void rebuild_frame(Module* m, DeintState& st, Image444& image, const Image444& cur, int mark_count)
{
    const Settings& s = st.settings;
    const auto mode = static_cast<Mode>(s.mode);
    // Show mode ignores min_ill. In the other modes a frame below the threshold leaves as the
    // stored frame, unchanged.
    if (mode != Mode::show && !interlaced_enough(s, mark_count, image)) {
        m->host.image_copy(&image, &cur);
        return;
    }
    if (s.debug != 0) {
        switch (mode) {
        case Mode::show: m->host.log_message(" (deint_show)"); break;
        case Mode::smart: m->host.log_message(" (deint_smart)"); break;
        case Mode::simple: m->host.log_message(" (deint_simple)"); break;
        case Mode::blend: m->host.log_message(" (deint_blend)"); break;
        case Mode::adaptive: m->host.log_message(" (deint_adaptive)"); break;
        }
    }
    if (mode == Mode::adaptive) {
        // Relative to out_slot, offset 1 is the next frame and offset 2 is the previous one.
        const auto slot = [&](int offset) -> const Image444& {
            return st.ring[static_cast<std::size_t>((st.out_slot + offset) % 3)];
        };
        // The flags tell deint_adaptive whether the previous frame is a real one (not the first
        // frame's copy) and whether the next frame is a real one (not a copy made while
        // finishing).
        deint_adaptive(image, slot(2), cur, slot(1), st.field, {st.emitted > 0, st.flushing == 0});
        return;
    }
    // Growing the marks comes after the adaptive branch, so grow_mask only affects modes 0 to 3.
    if (s.grow_mask > 0)
        analysis::grow_marks(image, s.grow_mask);
    switch (mode) {
    case Mode::show: rebuild(image, cur, deint_show); break;
    case Mode::smart: rebuild(image, cur, deint_smart); break;
    case Mode::simple: rebuild(image, cur, deint_simple); break;
    case Mode::blend: rebuild(image, cur, deint_blend); break;
    // This case is handled and returned above; it is listed so the switch covers every mode.
    case Mode::adaptive: break;
    }
}

int emit_frame(Module* m, Image444* image)
{
    DeintState& st = state_of(m);
    const Settings& s = st.settings;
    const Image444& cur = st.ring[static_cast<std::size_t>(st.out_slot)];
    // Mode 4 finds its own moving areas; the marks only feed min_ill and
    // the debug line.
    const bool marks_used = static_cast<Mode>(s.mode) != Mode::adaptive || s.min_ill > 0 || s.debug != 0;
    int mark_count = 0;
    if (marks_used)
        mark_count = s.force != 0 ? analysis::mark_all(*image) : analysis::mark_interlaced(*image, cur, s.noise);
    if (marks_used && s.motion > 0)
        mark_count = analysis::test_motion(*image, {&st.ring[0], &st.ring[1], &st.ring[2]}, s.motion, mark_count);
    // The emitted frame lags the input by one, hence frame_count - 1. ill is the marked share per
    // mille.
    if (s.debug != 0)
        m->host.log_message("[%s] %06ld: ill=%03d", kName, static_cast<long>(m->frame_count) - 1,
                            static_cast<int>(static_cast<std::int64_t>(mark_count) * 1000 / image->pixels));
    rebuild_frame(m, st, *image, cur, mark_count);
    // The output takes the interlaced flag of the frame it stands for, not the newest input's.
    image->interlaced = cur.interlaced;
    if (s.debug != 0)
        m->host.log_message("\n");
    // Dropping filled to 2 means the next input fills the ring again and triggers the next
    // emission.
    st.out_slot = (st.out_slot + 1) % 3;
    st.pending -= 1;
    st.filled -= 1;
    st.emitted += 1;
    return m->out_image(m, image);
}

int process_image(Module* m, Image444* image)
{
    DeintState& st = state_of(m);
    // The warning is logged once per filter instance.
    if (image->interlaced == 0 && st.warned == 0) {
        m->host.log_warning("[%s] Warning: Input frame marked as progressive, processing may be inaccurate!\n",
                            kName);
        st.warned = 1;
    }
    // The input is copied into the ring because image is reused as the marks and output buffer.
    m->host.image_copy(&st.ring[static_cast<std::size_t>(st.in_slot)], image);
    st.in_slot = (st.in_slot + 1) % 3;
    st.pending += 1;
    st.filled += 1;
    if (st.filled == 3)
        return emit_frame(m, image);
    // pending is 1 here only on the first frame after a reset, since steady state emits down to 1
    // before the next input.
    if (st.pending == 1) {
        // The first frame of a sequence also serves as its own previous frame.
        m->host.image_copy(&st.ring[static_cast<std::size_t>(st.in_slot)], image);
        // Starting from a reset, in_slot goes from 1 to 2 and out_slot from 0 to 1, so the copy
        // becomes the current frame and slot 0 its previous.
        st.in_slot += 1;
        st.out_slot += 1;
        st.filled += 1;
    }
    // Returning 1 means no output yet, not a failure.
    return 1;
}

int finish(Module* m, Image444* image)
{
    DeintState& st = state_of(m);
    int result = 1;
    // Set before emitting so that mode 4 knows the next frame is a copy of the newest one.
    st.flushing = 1;
    while (st.pending > 0) {
        // The newest frame also serves as the missing next frame.
        while (st.filled <= 2) {
            m->host.image_copy(&st.ring[static_cast<std::size_t>(st.in_slot)],
                               &st.ring[static_cast<std::size_t>((st.in_slot + 2) % 3)]);
            st.in_slot = (st.in_slot + 1) % 3;
            st.filled += 1;
        }
        result = emit_frame(m, image);
        // Emitting stops once downstream reports failure, and that result is returned.
        if (result == 0)
            break;
    }
    // The reset makes a later sequence start fresh, with its first frame again serving as its own
    // previous frame.
    st.in_slot = 0;
    st.out_slot = 0;
    st.pending = 0;
    st.filled = 0;
    st.emitted = 0;
    st.flushing = 0;
    return result;
}

int init(Module* m)
{
    const auto& host = m->host;
    if (!modules::check_field_height(m, kName))
        return 0;
    Settings s{};
    if (host.dulm_parse_args(&s, m->args, kParams, kName) == 0)
        return 0;
    modules::as_switches(s.force, s.debug);
    if (s.mode < 0 || s.mode > 4) {
        host.log_error("[%s] Error: Unknown mode: mode=%d (allowed: 0, 1, 2, 3, 4)!\n", kName, s.mode);
        return 0;
    }
    if (s.field_order < -1 || s.field_order > 1) {
        host.log_error("[%s] Error: Unknown field order: field_order=%d (allowed: -1, 0, 1)!\n", kName,
                       s.field_order);
        return 0;
    }
    // Smart mode needs six border columns on each side; see deint_smart.
    if (s.mode == static_cast<int>(Mode::smart) && m->width < 12) {
        host.log_error("[%s] Error: Frame width too small: w=%d < %d !\n", kName, m->width, 12);
        return 0;
    }

    // Calling image444_init with a null buffer only sizes the image, giving total_size for one
    // frame.
    Image444 sizing{};
    host.image444_init(&sizing, m->width, m->height, nullptr);
    const std::size_t frame = static_cast<std::size_t>(sizing.total_size);
    // One block holds the state followed by three frame buffers, and close releases it as a single
    // block.
    auto* block = static_cast<std::uint8_t*>(host.host_alloc(sizeof(DeintState) + 3 * frame, kName));
    auto* st = reinterpret_cast<DeintState*>(block);
    st->settings = s;
    // With field_order 1 the bottom field is kept first. With -1 this follows the stream's scan; 0
    // or any other stream scan keeps the top field.
    const bool bottom_first = s.field_order == 1 || (s.field_order == -1 && m->stream.scan == kScanBottomFirst);
    st->field = {bottom_first ? 1 : 0, true};
    std::uint8_t* pixels = block + sizeof(DeintState);
    // Each image444_init call returns where the next slot's pixels begin, laying the three frames
    // out back to back.
    for (Image444& slot : st->ring)
        pixels = host.image444_init(&slot, m->width, m->height, pixels);

    m->priv = st;
    // The repaired frames leave progressive.
    m->stream.scan = kScanProgressive;
    m->process_image = process_image;
    m->finish = finish;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

}  // namespace rodizirer

void register_rodizirer()
{
    // The filter is registered under kName with init and help.
    reg_module(&filter_registry, rodizirer::kName, rodizirer::init, rodizirer::help);
}

// Filter "dodavorad": cartoon-oriented denoiser. Each frame goes through an
// edge-preserving spatial stage and a temporal stage over a ring of
// 2 x depth + 1 frames (so output is delayed by depth frames), with noise
// levels given or detected per frame.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "analysis/noise/levels.h"
#include "analysis/noise/tuning.h"
#include "core/registry.h"
#include "modules/common.h"
#include "modules/dodavorad/register.h"
#include "modules/dodavorad/ring.h"
#include "modules/dodavorad/spatial.h"
#include "modules/dodavorad/weights.h"

namespace dodavorad {

namespace {

constexpr const char* kName = "dodavorad";

// Filled by dulm_parse_args through kParams; init folds the four switches to 0/1 and range-checks
// depth and denoise.
struct Settings {
    int denoise;
    int level;
    int level_c;
    int depth;
    int depth_first;
    int demo;
    int debug;
    int tune;
};

// Header of the one host_alloc block; lay_out points the ring arrays, noise meter, pixel ring,
// mask, detection scratch and rows into the bytes after it, in block_size's order.
struct CleanState {
    const HostServices* host;  // the module's own copy of the host operations
    // The entry of denoise_weights chosen by denoise; 0 turns the spatial stage off in both
    // orders.
    int weight;
    // level and level_c keep the parameters, -1 for auto; each frame's slot starts from them.
    int level;
    int level_c;
    int depth;
    int depth_first;
    int demo;
    int debug;
    Image444* current;  // the image last handed in; every emitted frame is written into it
    FrameRing ring;
    int pending;   // frames received and not yet emitted
    int filled;    // ring slots holding usable frames
    int in_slot;   // slot that receives the next frame
    int out_slot;  // slot emitted next
    std::uint8_t* mask;
    std::uint8_t* detection_scratch;
    RowBuffers rows;
    analysis::LevelHints hints;  // the last detection's answers, where the next one looks first
    int tune;          // switch: automatic levels tuned to the clip instead of detected per frame
    analysis::NoiseMeter meter;
    analysis::Tuner tuner;
};

void help_denoise(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Strength of spatial denoise",
                   "The 0 value disables spatial denoise, big values will\n"
                   "make the processing extremely slow without a visible effect.\n"
                   "Recommended values are in the range of 1-4.",
                   p->def, 0, 32);
}

void help_level(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Luma noise level (the pixel value difference)",
                   "The -1 value means auto-detect, 0 disables denoise in the luma plane.\n"
                   "The typical values are in the range of 4-12.",
                   p->def, -1, 255);
}

void help_level_c(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Chroma noise level (the pixel value difference)",
                   "The -1 value means auto-detect, 0 disables denoise in the chroma planes.\n"
                   "The typical values are in the range of 2-6.",
                   p->def, -1, 255);
}

void help_depth(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Depth of the temporal denoise buffer",
                   "The buffer combines past and future frames, so with depth=2\n"
                   "5 frames will be buffered -- 2 past, 2 future and 1 current.\n"
                   "The 0 value disables the temporal denoise.\n"
                   "Recommended values are in the range of 1-3.",
                   p->def, 0, INT_MAX);
}

void help_depth_first(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Perform the temporal denoise before the spatial one",
                    "By default, the spatial denoise is performed first.", p->def, "", "");
}

void help_tune(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Tune the automatic levels and the temporal depth to the clip",
                    "Levels left on auto (-1) are chosen from the noise measured on the\n"
                    "clip itself and from how much of the picture is flat colour, and\n"
                    "the temporal stage takes in up to 'depth' frames on each side where\n"
                    "the picture allows it; a clean clip is left alone. For noisy\n"
                    "material, with depth=3: -f dodavorad:tune,depth=3.",
                    p->def, "", "");
}

void help_demo(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Process only the right half of a frame", "", p->def, "", "");
}

void help_debug(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Enable debug information", "", p->def, "", "");
}

// Defaults: denoise 2, level and level_c -1 (auto), depth 1 (three slots), every switch off.
constexpr ParamDesc kParams[] = {
    {"denoise", 2, offsetof(Settings, denoise), help_denoise},
    {"level", -1, offsetof(Settings, level), help_level},
    {"level_c", -1, offsetof(Settings, level_c), help_level_c},
    {"depth", 1, offsetof(Settings, depth), help_depth},
    {"depth_first", 0, offsetof(Settings, depth_first), help_depth_first},
    {"demo", 0, offsetof(Settings, demo), help_demo},
    {"debug", 0, offsetof(Settings, debug), help_debug},
    {"tune", 0, offsetof(Settings, tune), help_tune},
    {nullptr, 0, 0, nullptr},
};

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Cartoon-oriented denoise filter",
                "This filter performs a spatial and temporal denoise\n"
                "while preserving sharp edges, also supports an automatic\n"
                "noise level detection.",
                kParams);
}

CleanState& state_of(Module* m)
{
    return *static_cast<CleanState*>(m->priv);
}

enum class Plane { luma, blue, red };

// A level of 0 disables the plane; in debug mode the plane is labelled and filter_plane logs
// through the host.
void spatial_plane(CleanState& s, std::uint8_t* plane, int level, Plane which)
{
    if (level <= 0)
        return;
    if (s.debug != 0) {
        switch (which) {
        case Plane::luma: s.host->log_message("[%s] LUMA: ", kName); break;
        case Plane::blue: s.host->log_message("[%s] BLUE: ", kName); break;
        case Plane::red: s.host->log_message("[%s] RED: ", kName); break;
        }
    }
    filter_plane(plane, s.ring.width, s.ring.height, level, s.weight, s.rows,
                 s.debug != 0 ? s.host->log_message : nullptr);
}

// The levels come from the slot, so the two chroma planes may differ once tuning or detection has
// set them.
void spatial_stage(CleanState& s, Image444& image, const PlaneLevels& levels)
{
    spatial_plane(s, image.y, levels.y, Plane::luma);
    spatial_plane(s, image.cb, levels.cb, Plane::blue);
    spatial_plane(s, image.cr, levels.cr, Plane::red);
}

// Whether the temporal average of the emitted slot is already in the
// current image (computed in the same sweep that stored the newest frame).
enum class Averaged { no, yes };

// Writes the output for slot k into the current image.
void emit_slot(CleanState& s, int k, Averaged averaged = Averaged::no)
{
    Image444& image = *s.current;
    const bool ring_used = s.ring.slots > 1;
    const bool average = ring_used && averaged == Averaged::no;
    // With depth_first 0 the spatial stage already ran when the frame came in, so only the
    // averaging and the demo restore remain.
    if (s.depth_first == 0) {
        if (ring_used) {
            if (average)
                temporal_average(image, s.ring, k);
            if (s.demo != 0)
                restore_left_half(image, s.ring, k);
        }
        return;
    }
    // Temporal first: average, then the spatial stage with the levels stored for slot k, then in
    // demo mode restore the untouched half.
    if (average)
        temporal_average(image, s.ring, k);
    if (s.weight != 0) {
        // Only without the ring is the left half saved here, before the spatial stage changes it;
        // restore_left_half reads it back from slot k.
        if (s.demo != 0 && !ring_used)
            save_left_half(s.ring, k, image);
        spatial_stage(s, image, s.ring.levels[k]);
    }
    if (s.demo != 0 && (ring_used || s.weight != 0))
        restore_left_half(image, s.ring, k);
}

// The tuned mode: the levels left on auto, and the reach, of slot k from
// the noise measured on the incoming frame.
void tune_levels(CleanState& s, const Image444& image, int k)
{
    // pending 0 means a new sequence, so the meter and the tuner drop what earlier frames taught
    // them.
    if (s.pending == 0) {
        s.meter.forget();
        s.tuner.restart();
    }
    const analysis::FrameNoise noise = s.meter.measure(image.y, image.cb, image.cr);
    const analysis::TunedSettings t = s.tuner.next(noise, s.ring.full_reach());
    PlaneLevels& levels = s.ring.levels[k];
    // Only levels still on auto are replaced; a negative blue level stands for both chroma planes,
    // since level_c sets them together.
    if (levels.y < 0)
        levels.y = t.levels.y;
    if (levels.cb < 0) {
        levels.cb = t.levels.cb;
        levels.cr = t.levels.cr;
    }
    // The slot's reach comes from the tuner, which receives full_reach.
    s.ring.reach[k] = t.reach;
    if (s.debug != 0)
        s.host->log_message("[%s] tune: SIGMA=%.2f,%.2f,%.2f FLAT=%d STILL=%d -> LUMA=%d BLUE=%d RED=%d DEPTH=%d\n",
                            kName, noise.y.sigma / 16.0, noise.cb.sigma / 16.0, noise.cr.sigma / 16.0, noise.y.flat,
                            noise.y.still, levels.y, levels.cb, levels.cr, t.reach);
}

// Adding slots - 1 keeps the left operand non-negative: with 5 slots, slot 0 gives 4.
int previous_slot(const CleanState& s, int slot)
{
    return (slot + s.ring.slots - 1) % s.ring.slots;
}

int process_image(Module* m, Image444* image)
{
    CleanState& s = state_of(m);
    s.current = image;
    const int k = s.in_slot;
    PlaneLevels& levels = s.ring.levels[k];
    // Each frame's slot starts from the parameters and the full reach; tuning or detection then
    // fills in what is on auto.
    levels = {s.level, s.level_c, s.level_c};
    s.ring.reach[k] = s.ring.full_reach();
    if (s.tune != 0) {
        tune_levels(s, *image, k);
    } else if (s.level < 0 || s.level_c < 0) {
        analysis::detect_levels(levels, *image, s.mask, s.detection_scratch, s.hints);
        if (s.debug != 0)
            s.host->log_message("[%s] detect_levels: LUMA=%d BLUE=%d RED=%d\n", kName, levels.y, levels.cb,
                                levels.cr);
    }
    // Spatial first: the frame is filtered before it is stored, so the ring holds filtered frames
    // for the average.
    if (s.depth_first == 0 && s.weight != 0) {
        if (s.demo != 0)
            save_left_half(s.ring, k, *image);
        spatial_stage(s, *image, levels);
        if (s.demo != 0)
            restore_left_half(*image, s.ring, k);
    }
    // When this frame completes the window, storing it and averaging the
    // emitted slot share one sweep over the ring.
    const bool emits = s.filled + 1 == s.ring.slots;
    if (s.ring.slots > 1) {
        if (emits)
            store_and_average(*image, s.ring, k, s.out_slot);
        else
            store_slot(s.ring, *image, k);
    }
    s.in_slot = (s.in_slot + 1) % s.ring.slots;
    s.pending += 1;
    s.filled += 1;

    // Once the window is full, each frame emits exactly one; filled drops back to slots - 1 so
    // that the next frame completes it again.
    if (s.filled == s.ring.slots) {
        // With more than one slot, store_and_average has already put the average into the image.
        emit_slot(s, s.out_slot, s.ring.slots > 1 ? Averaged::yes : Averaged::no);
        s.filled -= 1;
        s.pending -= 1;
        s.out_slot = (s.out_slot + 1) % s.ring.slots;
        // out_image's result becomes this call's result, so a refusal downstream reaches the
        // caller.
        return m->out_image(m, s.current);
    }
    // Example with depth 1 (three slots): the first frame goes to slot 0, is copied to slot 1, and
    // out_slot moves to 1; the second frame fills slot 2 and completes the window, so slot 1
    // (first, first, second) is emitted after the second input, depth frames late.
    if (s.pending == 1) {
        // The first frame of a sequence also fills the past half of its
        // window, so that it is the centre of the first window emitted.
        while (s.filled <= s.ring.slots / 2) {
            copy_slot(s.ring, s.in_slot, previous_slot(s, s.in_slot));
            s.in_slot = (s.in_slot + 1) % s.ring.slots;
            s.out_slot = (s.out_slot + 1) % s.ring.slots;
            s.filled += 1;
        }
    }
    return 1;
}

// Drains the frames still pending at the end of the stream, writing each emitted frame into the
// image given here and stopping at the first out_image that returns 0.
int finish(Module* m, Image444* image)
{
    CleanState& s = state_of(m);
    s.current = image;
    int result = 1;
    while (s.pending > 0) {
        // The future half is topped up with copies of the newest frame.
        while (s.filled < s.ring.slots) {
            // Example continuing depth 1 after two frames: slot 0 gets a copy of slot 2, so slot 2
            // is emitted from (first, second, second).
            copy_slot(s.ring, s.in_slot, previous_slot(s, s.in_slot));
            s.in_slot = (s.in_slot + 1) % s.ring.slots;
            s.filled += 1;
        }
        // No average has been computed here yet, so emit_slot computes it.
        emit_slot(s, s.out_slot);
        s.out_slot = (s.out_slot + 1) % s.ring.slots;
        s.pending -= 1;
        result = m->out_image(m, s.current);
        if (result == 0)
            break;
    }
    // The counters reset even after a refused output, so the next frame starts a new sequence:
    // pending 0 makes tuning restart and the past half refill.
    s.pending = 0;
    s.filled = 0;
    s.in_slot = 0;
    s.out_slot = 0;
    return result;
}

// Bytes of the one block: record, levels, flags, pixel ring, mask and the
// scratch rows; 0 when it can't be sized.
std::size_t block_size(std::int64_t slots, int width, int height)
{
    // Products and sums are checked with the overflow builtins; any overflow gives 0, which init
    // reports as a depth too large.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::size_t ring = 0;
    // Per slot: its levels and two ints, the interlaced flag and the reach that lay_out places
    // after the levels.
    std::size_t per_slot = sizeof(PlaneLevels) + 2 * sizeof(int);
    std::size_t total = 0;
    if (__builtin_mul_overflow(pixels * 3, static_cast<std::size_t>(slots), &ring) ||
        __builtin_mul_overflow(per_slot, static_cast<std::size_t>(slots), &per_slot) ||
        __builtin_add_overflow(ring, per_slot, &total) ||
        __builtin_add_overflow(total,
                               sizeof(CleanState) + pixels + analysis::detection_scratch_bytes(width) +
                                   row_buffer_bytes(width) + analysis::NoiseMeter::bytes(width, height),
                               &total))
        return 0;
    return total;
}

// The sizes it steps by must match block_size's terms; rows.old gets the tail that
// row_buffer_bytes reserved.
void lay_out(CleanState& s, std::uint8_t* block, int slots, int width, int height)
{
    std::uint8_t* p = block + sizeof(CleanState);
    s.ring.width = width;
    s.ring.height = height;
    s.ring.slots = slots;
    s.ring.levels = reinterpret_cast<PlaneLevels*>(p);
    p += sizeof(PlaneLevels) * static_cast<std::size_t>(slots);
    s.ring.interlaced = reinterpret_cast<int*>(p);
    p += sizeof(int) * static_cast<std::size_t>(slots);
    s.ring.reach = reinterpret_cast<int*>(p);
    p += sizeof(int) * static_cast<std::size_t>(slots);
    // The meter's word sums keep the alignment the levels and flags had.
    s.meter.lay_out(p, width, height);
    p += analysis::NoiseMeter::bytes(width, height);
    s.ring.pixels = p;
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Three full planes per slot.
    p += pixels * 3 * static_cast<std::size_t>(slots);
    s.mask = p;
    p += pixels;
    s.detection_scratch = p;
    p += analysis::detection_scratch_bytes(width);
    s.rows.old = p;
}

int init(Module* m)
{
    const int w = m->width;
    const int h = m->height;
    if (w <= 2 || h <= 2) {
        m->host.log_error("[%s] Error: Frame size too small: %d x %d < 3 x 3 !\n", kName, w, h);
        return 0;
    }
    Settings settings{};
    if (m->host.dulm_parse_args(&settings, m->args, kParams, kName) == 0)
        return 0;
    modules::as_switches(settings.depth_first, settings.demo, settings.debug, settings.tune);
    if (settings.depth < 0) {
        m->host.log_error("[%s] Error: 'depth' can't be negative (depth=%d)!\n", kName, settings.depth);
        return 0;
    }
    if (settings.denoise < 0 || settings.denoise > 32) {
        m->host.log_error("[%s] Error: 'denoise=%d' out of range (%d ... %d)!\n", kName, settings.denoise, 0, 32);
        return 0;
    }
    // Computed in 64 bits so that a depth near INT_MAX cannot overflow; depth 1 gives 3 slots, and
    // at 1920x1080 a ring of 3 x 3 x 2,073,600 = 18,662,400 bytes.
    const std::int64_t slots = 2 * static_cast<std::int64_t>(settings.depth) + 1;
    // More than INT_MAX slots can't be laid out, since lay_out takes an int count.
    const std::size_t bytes = slots > INT_MAX ? 0 : block_size(slots, w, h);
    if (bytes == 0) {
        m->host.log_error("[%s] Error: Depth too large: depth=%d (a ring of %lld frames of %dx%d can't be sized)!\n",
                          kName, settings.depth, static_cast<long long>(slots), w, h);
        return 0;
    }
    // A block that can be sized but is larger than physical memory is refused too, naming depth as
    // the parameter that sized it.
    if (!modules::plan_fits_memory(m, kName, "depth", settings.depth, bytes))
        return 0;

    auto* block = static_cast<std::uint8_t*>(m->host.host_alloc(bytes, kName));
    auto* s = reinterpret_cast<CleanState*>(block);
    s->host = &m->host;
    // The index is one of 0 ... 32, checked above.
    s->weight = denoise_weights[static_cast<std::size_t>(settings.denoise)];
    s->level = settings.level;
    s->level_c = settings.level_c;
    s->depth = settings.depth;
    s->depth_first = settings.depth_first;
    s->demo = settings.demo;
    s->debug = settings.debug;
    s->hints = analysis::LevelHints{};
    s->tune = settings.tune;
    s->tuner = analysis::Tuner{};
    // slots fits in an int here because larger counts were refused above.
    lay_out(*s, block, static_cast<int>(slots), w, h);

    m->priv = s;
    m->process_image = process_image;
    // finish lets the filter emit the frames still held in the ring at the end of the stream.
    m->finish = finish;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

}  // namespace dodavorad

// Adds the filter to the filter registry under its name.
void register_dodavorad()
{
    reg_module(&filter_registry, dodavorad::kName, dodavorad::init, dodavorad::help);
}

// Import module "420p": raw planar 4:2:0 frames from standard input.
//
// Stream format: frames back to back, no header. A W x H frame (both even)
// is W*H bytes of Y, then (W/2)*(H/2) bytes each of Cb and Cr, rows top to
// bottom. Size, rate and chroma siting come from the parameters.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/registry.h"
#include "modules/common.h"
#include "modules/420p/register.h"

namespace {

constexpr const char* kName = "420p";

struct Settings {
    int w;
    int h;
    int il;
    int mpeg1;
    int fps;
    int fps_div;
};

struct ImportState {
    Settings settings;
    Image420 frame;  // its buffer follows the record in the same block
};

void help_w(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Frame width", "The frame width must be even.", p->def, 2, INT_MAX);
}

void help_h(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Frame height",
                   "The frame height must be even, and must be\ndivisible by 4 for interlaced frames.", p->def, 2,
                   INT_MAX);
}

void help_il(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Interlacing mode of chroma planes", "", p->def, "- use progressive upsampling;",
                    "- use interlaced upsampling.");
}

void help_mpeg1(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Sample position of chroma planes", "", p->def, "- assume MPEG-2 sample position;",
                    "- assume MPEG-1 sample position.");
}

void help_fps(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Frame rate", "", p->def, 1, INT_MAX);
}

void help_fps_div(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Frame rate divisor",
                   "The divisor required to specify non-integer frame rates.\n"
                   "I.e., NTSC frame rate is: fps=30000,fps_div=1001.",
                   p->def, 1, INT_MAX);
}

constexpr ParamDesc kParams[] = {
    {"w", 0, offsetof(Settings, w), help_w},
    {"h", 0, offsetof(Settings, h), help_h},
    {"il", 1, offsetof(Settings, il), help_il},
    {"mpeg1", 0, offsetof(Settings, mpeg1), help_mpeg1},
    {"fps", 25, offsetof(Settings, fps), help_fps},
    {"fps_div", 1, offsetof(Settings, fps_div), help_fps_div},
    {nullptr, 0, 0, nullptr},
};

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Import raw frames in the planar 420p color space",
                "The frames are read from the standard input.", kParams);
}

// The chroma upsamplers need two chroma samples per row (three for MPEG-2
// siting) and two chroma rows (two per field when interlaced).
bool below_upsampler_minimum(const Settings& s, int& min_width, int& min_height)
{
    min_width = s.mpeg1 != 0 ? 4 : 6;
    min_height = s.il != 0 ? 8 : 4;
    return s.w < min_width || s.h < min_height;
}

bool check_settings(const Module* m, const Settings& s)
{
    const auto& host = m->host;
    if (s.w < 1 || s.h < 1) {
        host.log_error("[%s] Error: Incorrect frame size: %d x %d !\n", kName, s.w, s.h);
        return false;
    }
    if (s.w % 2 != 0 || s.h % 2 != 0) {
        host.log_error("[%s] Error: Uneven frame size: %dx%d!\n", kName, s.w, s.h);
        return false;
    }
    if (s.il != 0 && s.h % 4 != 0) {
        host.log_error("[%s] Error: Height of interlaced frame must be multiple of 4: height=%d !\n", kName, s.h);
        return false;
    }
    if (s.fps < 1) {
        host.log_error("[%s] Error: Incorrect FPS: %d !\n", kName, s.fps);
        return false;
    }
    if (s.fps_div < 1) {
        host.log_error("[%s] Error: Incorrect FPS_DIV: %d !\n", kName, s.fps_div);
        return false;
    }
    int min_width = 0;
    int min_height = 0;
    if (below_upsampler_minimum(s, min_width, min_height)) {
        host.log_error("[%s] Error: Frame too small for %s chroma: %dx%d < %dx%d !\n", kName,
                       s.il != 0 ? "interlaced" : "progressive", s.w, s.h, min_width, min_height);
        return false;
    }
    // Every working frame holds three full-size planes, and all frame sizes
    // are 32-bit byte counts.
    if (!image444_fits(s.w, s.h)) {
        host.log_error("[%s] Error: Frame size too large: %dx%d (3 x width x height must not exceed %d bytes)!\n",
                       kName, s.w, s.h, INT_MAX);
        return false;
    }
    return true;
}

int process_image(Module* m, Image444* image)
{
    auto* state = static_cast<ImportState*>(m->priv);
    // Luma is read straight into the working frame, which the resampler
    // then leaves as it is; only the chroma planes pass through the
    // module's own buffer.
    Image420 frame = state->frame;
    frame.y = image->y;
    errno = 0;
    int got = m->host.read_input(frame.y, frame.size);
    if (got == frame.size) {
        const int chroma = m->host.read_input(frame.cb, frame.total_size - frame.size);
        got = chroma < 0 ? -1 : got + chroma;
    }
    if (got < 0) {
        m->host.log_error("[%s] Error: Frame %ld - read failed: %s!\n", kName, static_cast<long>(m->frame_count) + 1,
                          std::strerror(errno != 0 ? errno : EIO));
        return 0;
    }
    if (got < frame.total_size) {
        if (got > 0)
            m->host.log_warning("[%s] Warning: Frame %ld - partial frame read!\n", kName,
                                static_cast<long>(m->frame_count) + 1);
        return -1;
    }
    if (m->frame_count == INT_MAX) {
        m->host.log_error("[%s] Error: Too many frames (the limit is %d)!\n", kName, INT_MAX);
        return 0;
    }
    m->frame_count += 1;
    if (state->settings.mpeg1 != 0)
        m->host.upsample_mpeg1(image, &frame);
    else
        m->host.upsample_mpeg2(image, &frame);
    return m->out_image(m, image);
}

int init(Module* m)
{
    Settings s{};
    if (m->host.dulm_parse_args(&s, m->args, kParams, kName) == 0)
        return 0;
    modules::as_switches(s.il, s.mpeg1);
    if (!check_settings(m, s))
        return 0;

    Image420 sizing{};
    m->host.image420_init(&sizing, s.w, s.h, nullptr);
    const std::size_t bytes = sizeof(ImportState) + static_cast<std::size_t>(sizing.total_size);
    auto* state = static_cast<ImportState*>(m->host.host_alloc(bytes, kName));
    state->settings = s;
    m->host.image420_init(&state->frame, s.w, s.h, reinterpret_cast<std::uint8_t*>(state + 1));
    state->frame.interlaced = s.il;

    m->priv = state;
    m->width = s.w;
    m->height = s.h;
    m->fps = s.fps;
    m->fps_div = s.fps_div;
    m->stream = {s.il != 0 ? kScanTopFirst : kScanProgressive, 0, 0, s.mpeg1};
    m->process_image = process_image;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

void register_420p_import()
{
    reg_module(&import_registry, kName, init, help);
}

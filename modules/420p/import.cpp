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
#include "modules/420p/register.h"
#include "modules/common.h"
#include "modules/raw420/frames.h"

namespace {

constexpr const char* kName = "420p";

// Parsed through kParams: w and h default to 0, so a missing size reaches check_import_format; il
// defaults to 1, mpeg1 to 0, and the rate to 25/1.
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

// The defaults here are what dulm_parse_args leaves for parameters not given; the null entry ends
// the table.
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

// Passes the frame buffer, the caller's image and the chroma siting to read_frame and returns its
// result unchanged.
int process_image(Module* m, Image444* image)
{
    const auto* state = static_cast<ImportState*>(m->priv);
    return raw420::read_frame(m, state->frame, image, state->settings.mpeg1, kName);
}

int init(Module* m)
{
    Settings s{};
    if (m->host.dulm_parse_args(&s, m->args, kParams, kName) == 0)
        return 0;
    // Folding il and mpeg1 to 0/1 first means check_import_format, frame.interlaced and the stream
    // record all see exactly 0 or 1.
    modules::as_switches(s.il, s.mpeg1);
    if (!raw420::check_import_format(m, {s.w, s.h, s.il, s.mpeg1, s.fps, s.fps_div}, kName))
        return 0;

    // Measured with a null buffer so that the record and the pixel buffer come from one
    // allocation; the second init points the frame just past the record.
    Image420 sizing{};
    m->host.image420_init(&sizing, s.w, s.h, nullptr);
    const std::size_t bytes = sizeof(ImportState) + static_cast<std::size_t>(sizing.total_size);
    auto* state = static_cast<ImportState*>(m->host.host_alloc(bytes, kName));
    state->settings = s;
    m->host.image420_init(&state->frame, s.w, s.h, reinterpret_cast<std::uint8_t*>(state + 1));
    // The frame keeps the interlacing setting for read_frame, which is given no il of its own.
    state->frame.interlaced = s.il;

    m->priv = state;
    // Size and rate come only from the parameters, so they are written onto the module here.
    m->width = s.w;
    m->height = s.h;
    m->fps = s.fps;
    m->fps_div = s.fps_div;
    // Scan order follows il: top field first when set, progressive otherwise; the mpeg1 siting is
    // carried in the same record.
    m->stream = {s.il != 0 ? kScanTopFirst : kScanProgressive, 0, 0, s.mpeg1, nullptr, nullptr, -1};
    m->process_image = process_image;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

// Registers under the same name as the export module, but in the import registry.
void register_420p_import()
{
    reg_module(&import_registry, kName, init, help);
}

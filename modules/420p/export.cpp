// Export module "420p": raw planar 4:2:0 frames to standard output, in the
// stream format the import module reads.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "core/registry.h"
#include "modules/420p/register.h"
#include "modules/common.h"
#include "modules/raw420/frames.h"

namespace {

constexpr const char* kName = "420p";

// Filled by dulm_parse_args through the offsets in kParams. mpeg1 is folded to 0 or 1 by
// as_switch; il is not, so its default of -1 stays distinct from a forced 1.
struct Settings {
    int mpeg1;
    int il;  // -1: follow each frame's flag; otherwise forced
};

// Sits at the start of one host_alloc block that release_private_block frees whole, so the frame
// buffer needs no free of its own.
struct ExportState {
    Settings settings;
    int height_mod4;  // non-zero: the frames can't be downsampled by field
    Image420 frame;   // its buffer follows the record in the same block
};

void help_mpeg1(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "Sample position of downsampled chroma planes", "", p->def,
                    "- assume MPEG-2 sample position;", "- assume MPEG-1 sample position.");
}

void help_il(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Interlacing of downsampled chroma planes", "", p->def, 3, -1,
                    "- use the frame interlacing flag;", 0, " - force progressive downsampling;", 1,
                    " - force interlaced downsampling.");
}

// Each entry gives the name, the default, the offset into Settings and the help printer; the entry
// with a null name ends the table.
constexpr ParamDesc kParams[] = {
    {"mpeg1", 0, offsetof(Settings, mpeg1), help_mpeg1},
    {"il", -1, offsetof(Settings, il), help_il},
    {nullptr, 0, 0, nullptr},
};

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Export raw frames in the planar 420p color space",
                "The frames are written to the standard output.", kParams);
}

int process_image(Module* m, Image444* image)
{
    const auto* state = static_cast<ExportState*>(m->priv);
    return raw420::write_frame(m, state->frame, image, state->settings.il, state->settings.mpeg1, state->height_mod4,
                               kName);
}

int init(Module* m)
{
    Settings s{};
    if (m->host.dulm_parse_args(&s, m->args, kParams, kName) == 0)
        return 0;
    modules::as_switch(s.mpeg1);
    int height_mod4 = 0;
    // height_mod4 starts at 0 and is what check_export_size leaves there for write_frame; a
    // refused size ends set-up with 0.
    if (!raw420::check_export_size(m, s.il, kName, height_mod4))
        return 0;
    const int w = m->width;
    const int h = m->height;

    // Initialising with a null buffer only measures the frame, so its total_size can be added to
    // the record's size for a single allocation.
    Image420 sizing{};
    m->host.image420_init(&sizing, w, h, nullptr);
    const std::size_t bytes = sizeof(ExportState) + static_cast<std::size_t>(sizing.total_size);
    auto* state = static_cast<ExportState*>(m->host.host_alloc(bytes, kName));
    state->settings = s;
    state->height_mod4 = height_mod4;
    // state + 1 is the first byte past the record, where the measured frame bytes were reserved.
    m->host.image420_init(&state->frame, w, h, reinterpret_cast<std::uint8_t*>(state + 1));

    m->priv = state;
    m->process_image = process_image;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

void register_420p_export()
{
    reg_module(&export_registry, kName, init, help);
}

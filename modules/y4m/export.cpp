// Export module "y4m": a YUV4MPEG2 stream of 420p frames to standard
// output. Its header describes the stream as it leaves the chain: size,
// rate, interlacing (progressive once a filter made it so), pixel aspect and
// the chroma siting written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/registry.h"
#include "modules/420p/frames.h"
#include "modules/common.h"
#include "modules/y4m/header.h"
#include "modules/y4m/register.h"

namespace {

constexpr const char* kName = "y4m";

struct Settings {
    int mpeg1;
    int il;
};

struct ExportState {
    Settings settings;
    int mpeg1;           // siting written
    int height_mod4;     // non-zero: the frames can't be downsampled by field
    int header_written;  // the header goes out with the first frame, or at the end
    Image420 frame;      // its buffer follows the record in the same block
};

void help_mpeg1(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Sample position of downsampled chroma planes", "", p->def, 3, -1,
                    "- the source's sample position;", 0, "- MPEG-2 sample position (C420mpeg2);", 1,
                    "- MPEG-1 sample position (C420jpeg).");
}

void help_il(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Interlacing of downsampled chroma planes", "", p->def, 3, -1,
                    "- use the frame interlacing flag;", 0, " - force progressive downsampling;", 1,
                    " - force interlaced downsampling.");
}

constexpr ParamDesc kParams[] = {
    {"mpeg1", -1, offsetof(Settings, mpeg1), help_mpeg1},
    {"il", -1, offsetof(Settings, il), help_il},
    {nullptr, 0, 0, nullptr},
};

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Export a YUV4MPEG2 stream of 420p frames",
                "The stream is written to the standard output, its header describing\n"
                "the frames as they leave the chain.",
                kParams);
}

char interlacing_of(int scan)
{
    switch (scan) {
    case kScanTopFirst: return 't';
    case kScanBottomFirst: return 'b';
    case kScanMixed: return 'm';
    default: return 'p';
    }
}

bool write_text(const Module* m, const char* text)
{
    const int length = static_cast<int>(std::strlen(text));
    return m->host.write_output(text, length) == length;
}

bool write_header(Module* m, ExportState& state)
{
    state.header_written = 1;
    char header[y4m::kMaxLine];
    std::snprintf(header, sizeof header, "%s W%d H%d F%d:%d I%c A%d:%d C%s\n", y4m::kSignature, m->width, m->height,
                  m->fps, m->fps_div, interlacing_of(m->stream.scan), m->stream.aspect_num, m->stream.aspect_den,
                  state.mpeg1 != 0 ? "420jpeg" : "420mpeg2");
    if (write_text(m, header))
        return true;
    m->host.log_error("[%s] Error: Stream header - write failed!\n", kName);
    return false;
}

int process_image(Module* m, Image444* image)
{
    auto& state = *static_cast<ExportState*>(m->priv);
    if (state.header_written == 0 && !write_header(m, state))
        return 0;
    char frame_line[8];
    std::snprintf(frame_line, sizeof frame_line, "%s\n", y4m::kFrameTag);
    if (!write_text(m, frame_line)) {
        m->host.log_error("[%s] Error: Frame %ld - write failed!\n", kName, static_cast<long>(m->frame_count));
        return 0;
    }
    return raw420::write_frame(m, state.frame, image, state.settings.il, state.mpeg1, state.height_mod4, kName);
}

// A stream without frames still gets its header.
int close(Module* m)
{
    auto* state = static_cast<ExportState*>(m->priv);
    const bool written = state->header_written != 0 || write_header(m, *state);
    modules::release_private_block(m);
    return written ? 1 : 0;
}

int init(Module* m)
{
    Settings s{};
    if (m->host.dulm_parse_args(&s, m->args, kParams, kName) == 0)
        return 0;
    int height_mod4 = 0;
    if (!raw420::check_export_size(m, s.il, kName, height_mod4))
        return 0;

    Image420 sizing{};
    m->host.image420_init(&sizing, m->width, m->height, nullptr);
    const std::size_t bytes = sizeof(ExportState) + static_cast<std::size_t>(sizing.total_size);
    auto* state = static_cast<ExportState*>(m->host.host_alloc(bytes, kName));
    state->settings = s;
    state->mpeg1 = s.mpeg1 == -1 ? m->stream.mpeg1 : (s.mpeg1 != 0 ? 1 : 0);
    state->height_mod4 = height_mod4;
    state->header_written = 0;
    m->host.image420_init(&state->frame, m->width, m->height, reinterpret_cast<std::uint8_t*>(state + 1));

    m->priv = state;
    m->process_image = process_image;
    m->close = close;
    return 1;
}

}  // namespace

void register_y4m_export()
{
    reg_module(&export_registry, kName, init, help);
}

// Export module "y4m": a YUV4MPEG2 stream of 420p frames to standard
// output. Its header describes the stream as it leaves the chain: size,
// rate, interlacing (progressive once a filter made it so), pixel aspect and
// the chroma siting written.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/registry.h"
#include "modules/common.h"
#include "modules/raw420/frames.h"
#include "modules/y4m/header.h"
#include "modules/y4m/register.h"

namespace {

constexpr const char* kName = "y4m";

struct Settings {
    int mpeg1;
    int il;
};

struct ExportState {
    int mpeg1;           // siting written
    const char* label;   // its name in the C tag
    const char* yscss;   // the siting an XYSCSS tag names now, when the export re-sites the chroma
    int il;              // -1: each frame's own chroma interlacing; else forced
    int height_mod4;     // non-zero: the frames can't be downsampled by field
    int header_written;  // the header goes out with the first frame, or at the end
    char* tags;          // the source's X tags, after the frame buffer
    Image420 frame;      // its buffer follows the record in the same block
};

void help_mpeg1(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Sample position of downsampled chroma planes", "", p->def, 3, -1,
                    "- the source's sample position (and its name for it);", 0,
                    "- MPEG-2 sample position (C420mpeg2);", 1, "- MPEG-1 sample position (C420jpeg).");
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
                "the frames as they leave the chain; the source's X tags are carried\n"
                "(XLENGTH dropped when a filter changed the frame count).",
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
    errno = 0;
    return m->host.write_output(text, length) == length;
}

const char* cause()
{
    return std::strerror(errno != 0 ? errno : EIO);
}

bool write_header(Module* m, ExportState& state)
{
    state.header_written = 1;
    char tags[2 * y4m::kMaxLine];
    y4m::carried_tags(state.tags, m->stream.length, state.yscss, tags, sizeof tags);
    char header[3 * y4m::kMaxLine];
    std::snprintf(header, sizeof header, "%s W%d H%d F%d:%d I%c A%d:%d C%s%s\n", y4m::kSignature, m->width,
                  m->height, m->fps, m->fps_div, interlacing_of(m->stream.scan), m->stream.aspect_num,
                  m->stream.aspect_den, state.label, tags);
    if (write_text(m, header))
        return true;
    m->host.log_error("[%s] Error: Stream header - write failed!\n  Cause: %s.\n", kName, cause());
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
        m->host.log_error("[%s] Error: Frame %ld - write failed!\n  Cause: %s.\n", kName,
                          static_cast<long>(m->frame_count), cause());
        return 0;
    }
    return raw420::write_frame(m, state.frame, image, state.il, state.mpeg1, state.height_mod4, kName);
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
    // Frames rebuilt progressive (vivezave, rodizirer) keep their flag, and
    // so each field's chroma samples: the two sitings put a chroma row at
    // the same height, so the Ip header reads them right, and telecined film
    // comes back with the very chroma bytes it was telecined from.
    const int il = s.il;
    int height_mod4 = 0;
    if (!raw420::check_export_size(m, il, kName, height_mod4))
        return 0;

    Image420 sizing{};
    m->host.image420_init(&sizing, m->width, m->height, nullptr);
    const std::size_t tags_size = m->stream.tags != nullptr ? std::strlen(m->stream.tags) + 1 : 1;
    const std::size_t bytes = sizeof(ExportState) + static_cast<std::size_t>(sizing.total_size) + tags_size;
    auto* state = static_cast<ExportState*>(m->host.host_alloc(bytes, kName));
    state->mpeg1 = s.mpeg1 == -1 ? m->stream.mpeg1 : (s.mpeg1 != 0 ? 1 : 0);
    const char* chosen = state->mpeg1 != 0 ? "420jpeg" : "420mpeg2";
    state->label = s.mpeg1 == -1 && m->stream.siting_label != nullptr ? m->stream.siting_label : chosen;
    state->yscss = s.mpeg1 == -1 ? nullptr : chosen;
    state->il = il;
    state->height_mod4 = height_mod4;
    state->header_written = 0;
    state->tags = reinterpret_cast<char*>(
        m->host.image420_init(&state->frame, m->width, m->height, reinterpret_cast<std::uint8_t*>(state + 1)));
    if (m->stream.tags != nullptr)
        std::memcpy(state->tags, m->stream.tags, tags_size);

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

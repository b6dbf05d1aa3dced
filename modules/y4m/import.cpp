// Import module "y4m": a YUV4MPEG2 stream of 4:2:0 frames from standard
// input. Size, rate, interlacing, pixel aspect and chroma siting come from
// the stream header, which set-up reads; parameters can override the
// chroma siting.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/registry.h"
#include "modules/420p/frames.h"
#include "modules/common.h"
#include "modules/y4m/header.h"
#include "modules/y4m/register.h"

namespace {

constexpr const char* kName = "y4m";

struct Settings {
    int il;
    int mpeg1;
};

struct ImportState {
    int mpeg1;
    Image420 frame;  // its buffer follows the record in the same block
};

void help_il(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Interlacing mode of chroma planes", "", p->def, 3, -1,
                    "- as the stream header says (I: p progressive, t, b and m interlaced);", 0,
                    "- use progressive upsampling;", 1, "- use interlaced upsampling.");
}

void help_mpeg1(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Sample position of chroma planes", "", p->def, 3, -1,
                    "- as the stream header says (C: 420jpeg or none MPEG-1, 420mpeg2 MPEG-2);", 0,
                    "- assume MPEG-2 sample position;", 1, "- assume MPEG-1 sample position.");
}

constexpr ParamDesc kParams[] = {
    {"il", -1, offsetof(Settings, il), help_il},
    {"mpeg1", -1, offsetof(Settings, mpeg1), help_mpeg1},
    {nullptr, 0, 0, nullptr},
};

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Import a YUV4MPEG2 stream of 420p frames",
                "The stream is read from the standard input; its header gives\n"
                "the frame size, rate, interlacing, pixel aspect and chroma siting.",
                kParams);
}

// How reading a line that must begin with a tag ended.
enum class Line { read, end_of_input, not_tagged, cut_short, failed };

// Reads one line that begins with `tag` (up to its line end, which is
// dropped) into `line`, setting `length`. Stops as soon as the first bytes
// differ from the tag, so that a stream of another kind is told at once.
Line read_tagged_line(const Module* m, const char* tag, char* line, std::size_t size, std::size_t& length)
{
    const std::size_t tag_length = std::strlen(tag);
    length = 0;
    for (;;) {
        char c = 0;
        errno = 0;
        const int got = m->host.read_input(&c, 1);
        if (got < 0)
            return Line::failed;
        if (got == 0)
            return length == 0 ? Line::end_of_input : Line::cut_short;
        if (c == '\n')
            return length < tag_length ? Line::not_tagged : Line::read;
        if (length + 1 >= size)
            return Line::cut_short;
        if (length < tag_length && c != tag[length])
            return Line::not_tagged;
        line[length++] = c;
    }
}

int process_image(Module* m, Image444* image)
{
    const auto* state = static_cast<ImportState*>(m->priv);
    char line[y4m::kMaxLine];
    std::size_t length = 0;
    switch (read_tagged_line(m, y4m::kFrameTag, line, sizeof line, length)) {
    case Line::read:
        if (length == std::strlen(y4m::kFrameTag) || line[std::strlen(y4m::kFrameTag)] == ' ')
            break;
        [[fallthrough]];
    case Line::not_tagged:
        m->host.log_error("[%s] Error: Frame %ld - no FRAME line before it!\n", kName,
                          static_cast<long>(m->frame_count) + 1);
        return 0;
    case Line::end_of_input: return -1;
    case Line::cut_short:
        m->host.log_warning("[%s] Warning: Frame %ld - partial frame read!\n", kName,
                            static_cast<long>(m->frame_count) + 1);
        return -1;
    case Line::failed:
        m->host.log_error("[%s] Error: Frame %ld - read failed: %s!\n", kName, static_cast<long>(m->frame_count) + 1,
                          std::strerror(errno != 0 ? errno : EIO));
        return 0;
    }
    return raw420::read_frame(m, state->frame, image, state->mpeg1, kName, 1);
}

StreamScan scan_of(char interlacing)
{
    switch (interlacing) {
    case 't': return kScanTopFirst;
    case 'b': return kScanBottomFirst;
    case 'm': return kScanMixed;
    default: return kScanProgressive;
    }
}

int init(Module* m)
{
    Settings s{};
    if (m->host.dulm_parse_args(&s, m->args, kParams, kName) == 0)
        return 0;
    char line[y4m::kMaxLine];
    std::size_t length = 0;
    switch (read_tagged_line(m, y4m::kSignature, line, sizeof line, length)) {
    case Line::read:
    case Line::not_tagged: break;  // the header rules say what is wrong
    case Line::end_of_input:
        m->host.log_error("[%s] Error: No YUV4MPEG2 stream header on the standard input!\n", kName);
        return 0;
    case Line::cut_short:
        m->host.log_error("[%s] Error: The stream header does not end within %zu bytes!\n", kName, y4m::kMaxLine);
        return 0;
    case Line::failed:
        m->host.log_error("[%s] Error: Can't read the stream header: %s!\n", kName,
                          std::strerror(errno != 0 ? errno : EIO));
        return 0;
    }
    y4m::Header header;
    char reason[256];
    if (y4m::parse_header(line, length, header, reason, sizeof reason) != nullptr) {
        m->host.log_error("[%s] Error: %s\n", kName, reason);
        return 0;
    }
    const int il = s.il == -1 ? (header.interlacing != 'p' ? 1 : 0) : (s.il != 0 ? 1 : 0);
    const int mpeg1 = s.mpeg1 == -1 ? header.mpeg1 : (s.mpeg1 != 0 ? 1 : 0);
    const raw420::Format format = {header.width, header.height, il, mpeg1, header.fps, header.fps_div};
    if (!raw420::check_import_format(m, format, kName))
        return 0;

    Image420 sizing{};
    m->host.image420_init(&sizing, format.w, format.h, nullptr);
    const std::size_t bytes = sizeof(ImportState) + static_cast<std::size_t>(sizing.total_size);
    auto* state = static_cast<ImportState*>(m->host.host_alloc(bytes, kName));
    state->mpeg1 = mpeg1;
    m->host.image420_init(&state->frame, format.w, format.h, reinterpret_cast<std::uint8_t*>(state + 1));
    state->frame.interlaced = il;

    m->priv = state;
    m->width = format.w;
    m->height = format.h;
    m->fps = format.fps;
    m->fps_div = format.fps_div;
    m->stream = {scan_of(header.interlacing), header.aspect_num, header.aspect_den, mpeg1};
    m->process_image = process_image;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

void register_y4m_import()
{
    reg_module(&import_registry, kName, init, help);
}

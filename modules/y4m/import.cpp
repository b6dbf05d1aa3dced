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
#include "modules/common.h"
#include "modules/raw420/frames.h"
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
    int il;         // chroma interlacing of frames whose FRAME line says nothing
    int per_frame;  // each FRAME line's I parameter decides its frame's
    Image420 frame;  // its buffer follows the record in the same block, then the X tags
};

void help_il(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Interlacing mode of chroma planes", "", p->def, 3, -1,
                    "- as the stream header says (I: t and b interlaced; p and ? progressive;\n"
                    "  m as each FRAME line says, else progressive);",
                    0, "- use progressive upsampling;", 1, "- use interlaced upsampling.");
}

void help_mpeg1(const ParamDesc* p, const HelpOps* ops)
{
    ops->enum_param(p->name, "Sample position of chroma planes", "", p->def, 3, -1,
                    "- as the stream header says (C: 420jpeg, 420 or none MPEG-1,\n"
                    "  420mpeg2 and 420paldv MPEG-2);",
                    0, "- assume MPEG-2 sample position;", 1, "- assume MPEG-1 sample position.");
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
                "the frame size, rate, interlacing, pixel aspect and chroma siting.\n"
                "Its X tags are handed on to a y4m export.",
                kParams);
}

// How reading a line that must begin with a tag ended.
enum class Line { read, end_of_input, not_tagged, too_long, cut_short, failed };

// One byte of standard input, as read_input gives it: 1, 0 at the end of
// input, -1 when reading failed (with errno set).
int read_byte(const Module* m, char& c)
{
    errno = 0;
    return m->host.read_input(&c, 1);
}

// Reads the header line (up to its line end, which is dropped) into `line`,
// setting `length`. Stops as soon as the first bytes differ from the
// signature, so that a stream of another kind is told at once.
Line read_header_line(const Module* m, char* line, std::size_t size, std::size_t& length)
{
    const std::size_t tag_length = std::strlen(y4m::kSignature);
    length = 0;
    for (;;) {
        char c = 0;
        const int got = read_byte(m, c);
        if (got < 0)
            return Line::failed;
        if (got == 0)
            return length == 0 ? Line::end_of_input : Line::cut_short;
        if (c == '\n')
            return length < tag_length ? Line::not_tagged : Line::read;
        if (length + 1 >= size)
            return Line::too_long;
        line[length++] = c;
        if (length <= tag_length && c != y4m::kSignature[length - 1])
            return Line::not_tagged;
    }
}

// What a FRAME line says of its frame: the I parameter, when there is one.
struct FrameLine {
    char interlacing[8];
    std::size_t interlacing_length;
};

// Reads a FRAME line: "FRAME", then its line end, or a blank and parameters
// of any length, read past up to the line end.
Line read_frame_line(const Module* m, FrameLine& frame_line)
{
    frame_line.interlacing_length = 0;
    const std::size_t tag_length = std::strlen(y4m::kFrameTag);
    char c = 0;
    for (std::size_t i = 0; i <= tag_length; ++i) {
        const int got = read_byte(m, c);
        if (got < 0)
            return Line::failed;
        if (got == 0)
            return i == 0 ? Line::end_of_input : Line::cut_short;
        if (i < tag_length && c != y4m::kFrameTag[i])
            return Line::not_tagged;
    }
    if (c == '\n')
        return Line::read;
    if (c != ' ')
        return Line::not_tagged;
    // Parameters: the first that begins with I is kept (as much of it as
    // tells anything), the others are read past.
    std::size_t in_parameter = 0;  // bytes of the current parameter so far
    bool keeping = false;
    for (;;) {
        const int got = read_byte(m, c);
        if (got < 0)
            return Line::failed;
        if (got == 0)
            return Line::cut_short;
        if (c == '\n')
            return Line::read;
        if (c == ' ') {
            in_parameter = 0;
            keeping = false;
            continue;
        }
        if (in_parameter == 0 && c == 'I' && frame_line.interlacing_length == 0)
            keeping = true;
        if (keeping && frame_line.interlacing_length < sizeof frame_line.interlacing)
            frame_line.interlacing[frame_line.interlacing_length++] = c;
        ++in_parameter;
    }
}

long next_frame(const Module* m)
{
    return static_cast<long>(m->frame_count) + 1;
}

int process_image(Module* m, Image444* image)
{
    const auto* state = static_cast<ImportState*>(m->priv);
    FrameLine frame_line{};
    switch (read_frame_line(m, frame_line)) {
    case Line::read: break;
    case Line::not_tagged:
    case Line::too_long:
        m->host.log_error("[%s] Error: Frame %ld - no FRAME line before it!\n", kName, next_frame(m));
        return 0;
    case Line::end_of_input: return -1;
    case Line::cut_short:
        m->host.log_warning("[%s] Warning: Frame %ld - partial frame read!\n", kName, next_frame(m));
        return -1;
    case Line::failed:
        m->host.log_error("[%s] Error: Frame %ld - read failed: %s!\n", kName, next_frame(m),
                          std::strerror(errno != 0 ? errno : EIO));
        return 0;
    }
    Image420 frame = state->frame;
    if (state->per_frame != 0) {
        const int said = y4m::frame_chroma_interlacing({frame_line.interlacing, frame_line.interlacing_length});
        if (said >= 0)
            frame.interlaced = said;
    }
    return raw420::read_frame(m, frame, image, state->mpeg1, kName, 1);
}

StreamScan scan_of(char interlacing)
{
    switch (interlacing) {
    case 't': return kScanTopFirst;
    case 'b': return kScanBottomFirst;
    default: return kScanProgressive;
    }
}

// Reads and checks the header; false after reporting.
bool read_header(Module* m, y4m::Header& header)
{
    char line[y4m::kMaxLine];
    std::size_t length = 0;
    switch (read_header_line(m, line, sizeof line, length)) {
    case Line::read:
    case Line::not_tagged: break;  // the header rules say what is wrong
    case Line::end_of_input:
        m->host.log_error("[%s] Error: No YUV4MPEG2 stream header on the standard input!\n", kName);
        return false;
    case Line::too_long:
        m->host.log_error("[%s] Error: The stream header does not end within %zu bytes!\n", kName, y4m::kMaxLine);
        return false;
    case Line::cut_short: {
        char quoted[4 * y4m::kMaxLine + 1];
        m->host.log_error("[%s] Error: The input ended inside the stream header, after %zu bytes: '%s'!\n", kName,
                          length, y4m::escaped({line, length}, quoted, sizeof quoted));
        return false;
    }
    case Line::failed:
        m->host.log_error("[%s] Error: Can't read the stream header: %s!\n", kName,
                          std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    char reason[1024];
    if (y4m::parse_header(line, length, header, reason, sizeof reason) != nullptr) {
        m->host.log_error("[%s] Error: %s\n", kName, reason);
        return false;
    }
    return true;
}

// Interlacing the header leaves open is read as progressive, and said once.
void report_open_interlacing(const Module* m, char interlacing)
{
    if (interlacing == '?')
        m->host.log_warning("[%s] Warning: The stream header leaves the interlacing unknown (I?): its frames are read "
                            "as progressive (il=1 reads their chroma as interlaced).\n",
                            kName);
    else if (interlacing == 'm')
        m->host.log_warning("[%s] Warning: The stream mixes progressive and interlaced frames (Im): each frame's "
                            "chroma is read as its FRAME line says (progressive where it says nothing), and the "
                            "stream is handed on as progressive.\n",
                            kName);
}

int init(Module* m)
{
    Settings s{};
    if (m->host.dulm_parse_args(&s, m->args, kParams, kName) == 0)
        return 0;
    y4m::Header header;
    if (!read_header(m, header))
        return 0;
    const bool field_based = header.interlacing == 't' || header.interlacing == 'b';
    const int il = s.il == -1 ? (field_based ? 1 : 0) : (s.il != 0 ? 1 : 0);
    const int mpeg1 = s.mpeg1 == -1 ? header.mpeg1 : (s.mpeg1 != 0 ? 1 : 0);
    const raw420::Format format = {header.width, header.height, il, mpeg1, header.fps, header.fps_div};
    if (!raw420::check_import_format(m, format, kName))
        return 0;
    if (s.il == -1)
        report_open_interlacing(m, header.interlacing);

    Image420 sizing{};
    m->host.image420_init(&sizing, format.w, format.h, nullptr);
    const std::size_t tags_size = std::strlen(header.x_tags) + 1;
    const std::size_t bytes = sizeof(ImportState) + static_cast<std::size_t>(sizing.total_size) + tags_size;
    auto* state = static_cast<ImportState*>(m->host.host_alloc(bytes, kName));
    state->mpeg1 = mpeg1;
    state->il = il;
    state->per_frame = s.il == -1 && header.interlacing == 'm' ? 1 : 0;
    auto* tags = reinterpret_cast<char*>(
        m->host.image420_init(&state->frame, format.w, format.h, reinterpret_cast<std::uint8_t*>(state + 1)));
    state->frame.interlaced = il;
    std::memcpy(tags, header.x_tags, tags_size);

    m->priv = state;
    m->width = format.w;
    m->height = format.h;
    m->fps = format.fps;
    m->fps_div = format.fps_div;
    // A siting the user gives is not the one the header names.
    const char* label = s.mpeg1 == -1 ? header.siting_label : nullptr;
    m->stream = {scan_of(header.interlacing), header.aspect_num, header.aspect_den, mpeg1, label,
                 tags[0] != '\0' ? tags : nullptr, header.length};
    m->process_image = process_image;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

void register_y4m_import()
{
    reg_module(&import_registry, kName, init, help);
}

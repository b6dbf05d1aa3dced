// Filter "timecode": stamps the frame number into the picture as white
// digits with a black shadow, right-aligned in an 80x8 box.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "core/registry.h"
#include "modules/common.h"
#include "modules/timecode/draw.h"
#include "modules/timecode/font.h"
#include "modules/timecode/register.h"

namespace {

constexpr const char* kName = "timecode";
constexpr int kBoxWidth = 80;
constexpr int kBoxHeight = 8;
constexpr int kCell = 8;

struct Settings {
    int x;
    int y;
};

void help_x(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "X coordinate of the text (in pixels from left)",
                   "Negative values are interpreted as the offset from the right margin.", p->def, INT_MIN, INT_MAX);
}

void help_y(const ParamDesc* p, const HelpOps* ops)
{
    ops->int_param(p->name, "Y coordinate of the text (in pixels from top)",
                   "Negative values are interpreted as the offset from the bottom margin.", p->def, INT_MIN, INT_MAX);
}

// Not constant: a timecode filter that keeps the default of y raises it for
// the next one, so that stamps stack instead of overlapping.
ParamDesc params[] = {
    {"x", 8, offsetof(Settings, x), help_x},
    {"y", 8, offsetof(Settings, y), help_y},
    {nullptr, 0, 0, nullptr},
};
ParamDesc& y_param = params[1];

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Embed current frame number into the frame", "", params);
}

// Negative offsets count from the far edge; the box is clamped into the frame.
int place(int offset, int frame_size, int box_size)
{
    const int room = frame_size - box_size;
    if (offset < 0) {
        offset += room;
        return offset < 0 ? 0 : offset;
    }
    return offset > room ? room : offset;
}

struct Planes {
    std::uint8_t* y;
    std::uint8_t* cb;
    std::uint8_t* cr;
    int width;

    void set(int col, int row, std::uint8_t luma) const
    {
        const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col);
        y[i] = luma;
        cb[i] = 128;
        cr[i] = 128;
    }
};

// Ink first, then its shadow one pixel right and down, pixel by pixel.
void draw_digit(const Planes& planes, const timecode::Glyph& glyph, int col, int row)
{
    for (int r = 0; r < 7; ++r) {
        for (int k = 0; k < 7; ++k) {
            if (glyph[r][k] == 0)
                continue;
            planes.set(col + k, row + r, 255);
            planes.set(col + k + 1, row + r + 1, 0);
        }
    }
}

}  // namespace

void timecode::draw_number(Image444* image, int x, int y, std::uint32_t number)
{
    const Planes planes{image->y, image->cb, image->cr, image->width};
    int col = x + kBoxWidth - kCell;
    do {
        draw_digit(planes, timecode::digit_font[number % 10], col, y);
        number /= 10;
        col -= kCell;
    } while (number != 0 && col >= 0);
}

namespace {

int process_image(Module* m, Image444* image)
{
    const auto* s = static_cast<const Settings*>(m->priv);
    timecode::draw_number(image, s->x, s->y, static_cast<std::uint32_t>(m->frame_count));
    return m->out_image(m, image);
}

int init(Module* m)
{
    if (m->width < kBoxWidth) {
        m->host.log_error("[%s] Error: Image width too small (%d < %d)!\n", kName, m->width, kBoxWidth);
        return 0;
    }
    if (m->height < kBoxHeight) {
        m->host.log_error("[%s] Error: Image height too small (%d < %d)!\n", kName, m->height, kBoxHeight);
        return 0;
    }
    auto* s = static_cast<Settings*>(m->host.host_alloc(sizeof(Settings), kName));
    if (m->host.dulm_parse_args(s, m->args, params, kName) == 0) {
        m->host.host_free(s);
        return 0;
    }
    if (s->y == y_param.def && y_param.def <= INT_MAX - kBoxHeight)
        y_param.def += kBoxHeight;
    s->x = place(s->x, m->width, kBoxWidth);
    s->y = place(s->y, m->height, kBoxHeight);
    m->priv = s;
    m->process_image = process_image;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

void register_timecode()
{
    reg_module(&filter_registry, kName, init, help);
}

/*
 * Draws deterministic cartoon frames from the options and a frame index alone, so any frame can be
 * made in any order. sprites() places four shapes for a time num/den, colour_at() paints one pixel
 * from the sky, ground, horizon and those shapes, and picture_at() turns the result into luma plus
 * field-wise chroma. clip_frame() chooses, by mode, which pictures feed a frame: one picture,
 * telecine film frames found through film_index(), or two pictures whose fields weave() combines.
 * Seeded noise seeded by the frame index comes last.
 */
#include "tools/sample/cartoon.h"

#include <algorithm>
#include <random>

namespace cartoon {

namespace {

// Y, Cb and Cr levels kept as int while drawing, narrowed to bytes only when a frame is filled.
struct Colour {
    int y, cb, cr;
};

// Dark with neutral chroma (128); used for every shape outline and for the horizon line.
constexpr Colour kOutline = {20, 128, 128};

struct Palette {
    Colour sky, ground, house, body, box, ball;
};

// Entry 0 is drawn before the cut and entry 1 from the cut on; the colours follow the member order
// of Palette.
constexpr Palette kScenes[2] = {
    {{180, 150, 110}, {112, 96, 118}, {150, 110, 160}, {170, 80, 190}, {90, 185, 100}, {140, 70, 70}},
    {{70, 170, 140}, {60, 120, 100}, {200, 128, 128}, {120, 150, 60}, {210, 60, 150}, {160, 200, 180}},
};

enum class Shape { ellipse, rectangle };

struct Sprite {
    Shape shape;
    Colour fill;
    std::int64_t cx, cy;  // centre
    int rx, ry;           // half extents
};

// A point inside the shape, and whether it lies on its 2-pixel outline.
bool inside(const Sprite& s, std::int64_t x, std::int64_t y, int shrink)
{
    // Shrinking both half extents gives an inner shape; colour_at tests with 0 and 2, and the ring
    // between them is the outline. A shape shrunk to nothing has no inside. The ellipse test is
    // dx²/rx² + dy²/ry² ≤ 1 multiplied through by rx²ry² to stay in integers: with rx 4, ry 2 and
    // the point dx 4, dy 0, 16·4 + 0 = 64 ≤ 64, so it is inside.
    const std::int64_t rx = s.rx - shrink;
    const std::int64_t ry = s.ry - shrink;
    if (rx <= 0 || ry <= 0)
        return false;
    const std::int64_t dx = x - s.cx;
    const std::int64_t dy = y - s.cy;
    if (s.shape == Shape::rectangle)
        return dx >= -rx && dx <= rx && dy >= -ry && dy <= ry;
    return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

// Horizontal position that wraps around the frame with a margin, so that
// shapes leave on one side and come back on the other.
std::int64_t wrap(std::int64_t x, int width, int margin)
{
    // Double modulo keeps the result non-negative for negative x, giving [-margin, width +
    // margin). With width 320 and margin 10 the span is 340: x = 345 gives -5 and x = -3 gives
    // 327.
    const std::int64_t span = width + 2 * margin;
    return ((x % span) + span) % span - margin;
}

// Sizes scale with the frame, with a floor of 3 pixels. A position such as w/4 + (w/3)·num/den
// depends only on the value num/den, so the same time reached through the stream rate or the film
// rate gives the same pixels. With w = 320 at one second, body_x is 80 + 106 = 186.
std::vector<Sprite> sprites(const ClipOptions& o, int scene, std::int64_t num, std::int64_t den)
{
    const Palette& p = kScenes[scene];
    const int w = o.width;
    const int h = o.height;
    const int body_rx = std::max(3, w / 10);
    const int body_ry = std::max(3, h / 7);
    const int box_r = std::max(3, w / 14);
    const int ball_r = std::max(3, std::min(w, h) / 20);
    // Speeds in pixels per second; positions are exact integers of the time.
    const std::int64_t body_x = w / 4 + (w / 3) * num / den;
    const std::int64_t box_x = 3 * w / 4 - (w / 5) * num / den;
    const std::int64_t ball_x = w / 2 + (w / 2) * num / den;
    // A sawtooth: with h = 240 the ball rises from row 60 by 80 rows per second and jumps back
    // after 119.
    const std::int64_t ball_y = h / 4 + ((h / 3) * num / den) % (h / 2);
    // Order sets overlap: colour_at lets the last shape that contains a pixel win, so the ball
    // covers the body, the body covers the box, and the box covers the house. The house does not
    // move; in the second scene it is shifted right by w/2.
    std::vector<Sprite> list = {
        {Shape::rectangle, p.house, w / 8 + scene * w / 2, 2 * h / 5, std::max(3, w / 12), std::max(3, h / 8)},
        {Shape::rectangle, p.box, wrap(box_x, w, box_r + 2), 3 * h / 4, box_r, box_r},
        {Shape::ellipse, p.body, wrap(body_x, w, body_rx + 2), 11 * h / 20, body_rx, body_ry},
        {Shape::ellipse, p.ball, wrap(ball_x, w, ball_r + 2), ball_y, ball_r, ball_r},
    };
    return list;
}

Colour colour_at(const std::vector<Sprite>& list, const Palette& p, int height, int x, int y)
{
    // Rows 3h/5 - 1 and 3h/5 form a two-row horizon line; with h = 240 these are rows 143 and 144.
    Colour c = y < 3 * height / 5 ? p.sky : p.ground;
    if (y == 3 * height / 5 || y == 3 * height / 5 - 1)
        c = kOutline;
    for (const Sprite& s : list) {
        if (!inside(s, x, y, 0))
            continue;
        c = inside(s, x, y, 2) ? s.fill : kOutline;
    }
    return c;
}

std::uint8_t clamp_byte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

void add_noise(Frame& f, const ClipOptions& o, int index)
{
    if (o.noise <= 0)
        return;
    // Multiplying the seed and adding the index (with unsigned wraparound) gives every frame its
    // own reproducible random stream.
    std::mt19937 rng(o.seed * 2654435761u + static_cast<unsigned>(index));
    const auto span = static_cast<std::uint32_t>(2 * o.noise + 1);
    const int luma = f.width * f.height;
    for (std::size_t i = 0; i < f.bytes.size(); ++i) {
        // Chroma noise is half as strong, as in real captures.
        const int n = static_cast<int>(rng() % span) - o.noise;
        f.bytes[i] = clamp_byte(f.bytes[i] + (static_cast<int>(i) < luma ? n : n / 2));
    }
}

}  // namespace

// Luma plus two quarter-size chroma planes: for 320x240 that is 76800 + 2·160·120 = 115200 bytes,
// zero-filled.
Frame::Frame(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w * h + 2 * (w / 2) * (h / 2)))
{
}

Frame picture_at(const ClipOptions& o, std::int64_t num, std::int64_t den)
{
    // The second scene starts at the cut's time in the written stream.
    const bool second = o.cut >= 0 && num * o.fps >= static_cast<std::int64_t>(o.cut) * o.fps_div * den;
    const int scene = second ? 1 : 0;
    const Palette& p = kScenes[scene];
    const auto list = sprites(o, scene, num, den);
    const int w = o.width;
    const int h = o.height;
    // Colours are kept at full resolution so that each chroma row can then take its samples from
    // rows of its own field.
    std::vector<Colour> full(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            full[static_cast<std::size_t>(y * w + x)] = colour_at(list, p, h, x, y);

    Frame f(w, h);
    for (int i = 0; i < w * h; ++i)
        f.y()[i] = static_cast<std::uint8_t>(full[static_cast<std::size_t>(i)].y);
    // Interlaced chroma siting at MPEG-2 columns: chroma row 2k from rows
    // 4k and 4k+2 (top field), row 2k+1 from rows 4k+1 and 4k+3.
    const int cw = w / 2;
    // Even chroma row r takes rows 4g and 4g+2, and odd row r takes rows 4g+3 and 4g+1, weighted
    // 3:1 toward the nearer row and rounded: r = 3 gives g = 1 and rows 7 and 5. Sampling uses
    // column 2i. The min keeps the row index within the frame.
    for (int r = 0; r < h / 2; ++r) {
        const int g = r / 2;
        const int near = r % 2 == 0 ? 4 * g : std::min(4 * g + 3, h - 1);
        const int far = r % 2 == 0 ? std::min(4 * g + 2, h - 1) : 4 * g + 1;
        for (int i = 0; i < cw; ++i) {
            const Colour& a = full[static_cast<std::size_t>(near * w + 2 * i)];
            const Colour& b = full[static_cast<std::size_t>(far * w + 2 * i)];
            f.cb()[r * cw + i] = static_cast<std::uint8_t>((3 * a.cb + b.cb + 2) >> 2);
            f.cr()[r * cw + i] = static_cast<std::uint8_t>((3 * a.cr + b.cr + 2) >> 2);
        }
    }
    return f;
}

Frame weave(const Frame& top, const Frame& bottom)
{
    Frame f = top;
    const int w = top.width;
    const int h = top.height;
    // Odd luma rows and odd chroma rows are the bottom field, matching the siting in picture_at,
    // so weave(a, a) returns a.
    for (int y = 1; y < h; y += 2)
        std::copy_n(bottom.y() + y * w, w, f.y() + y * w);
    const int cw = w / 2;
    for (int r = 1; r < h / 2; r += 2) {
        std::copy_n(bottom.cb() + r * cw, cw, f.cb() + r * cw);
        std::copy_n(bottom.cr() + r * cw, cw, f.cr() + r * cw);
    }
    return f;
}

int film_index(const ClipOptions& o, int index, int field)
{
    // Pattern of (first, second) film frames in each group of five: AA BB
    // BC CD DD. The first field in time is the top one, or the bottom one.
    static constexpr int kFirst[5] = {0, 1, 1, 2, 3};
    static constexpr int kSecond[5] = {0, 1, 2, 3, 3};
    // Five stream frames carry four film frames. first picks the field that comes first in time:
    // field 0 when top-first, field 1 when bottom-first. With phase 0, index 2 has pos 2 and shows
    // film 1 on top and film 2 on the bottom; index 7 shows films 5 and 6.
    const int s = index + o.phase;
    const int group = s / 5;
    const int pos = s % 5;
    const bool first = (field == 0) != o.bottom_first;
    return 4 * group + (first ? kFirst[pos] : kSecond[pos]);
}

Frame film_frame(const ClipOptions& o, int film)
{
    // The film runs at 4/5 of the stream rate.
    return picture_at(o, static_cast<std::int64_t>(film) * 5 * o.fps_div, static_cast<std::int64_t>(4) * o.fps);
}

Frame shifted_picture(const ClipOptions& o, int index)
{
    // Picture index is shown at the time of stream frame index. clip_frame asks for index -1 at
    // frame 0, a picture from before time zero that wrap still places in the frame.
    return picture_at(o, static_cast<std::int64_t>(index) * o.fps_div, o.fps);
}

Frame clip_frame(const ClipOptions& o, int index)
{
    Frame f(o.width, o.height);
    switch (o.mode) {
    case Mode::progressive:
        f = picture_at(o, static_cast<std::int64_t>(index) * o.fps_div, o.fps);
        break;
    case Mode::telecine: {
        const int top = film_index(o, index, 0);
        const int bottom = film_index(o, index, 1);
        // When both fields come from the same film frame, that film frame is shown without
        // weaving.
        f = top == bottom ? film_frame(o, top) : weave(film_frame(o, top), film_frame(o, bottom));
        break;
    }
    case Mode::shifted: {
        const Frame earlier = shifted_picture(o, index - 1);
        const Frame later = shifted_picture(o, index);
        // The earlier picture fills the field that comes first in time: the top field by default,
        // the bottom field with bottom_first.
        f = o.bottom_first ? weave(later, earlier) : weave(earlier, later);
        break;
    }
    case Mode::interlaced: {
        // Pictures 2i and 2i+1 of a sequence at twice the stream rate give the two fields of frame
        // i.
        const std::int64_t den = static_cast<std::int64_t>(2) * o.fps;
        const Frame earlier = picture_at(o, static_cast<std::int64_t>(2 * index) * o.fps_div, den);
        const Frame later = picture_at(o, static_cast<std::int64_t>(2 * index + 1) * o.fps_div, den);
        f = o.bottom_first ? weave(later, earlier) : weave(earlier, later);
        break;
    }
    }
    // Noise is added after weaving, so both fields draw from the frame's single noise stream.
    add_noise(f, o, index);
    return f;
}

}  // namespace cartoon

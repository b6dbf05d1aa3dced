// Deterministic synthetic cartoon video: flat colour shapes with dark
// outlines moving at different speeds over a flat background, with an
// optional scene cut, 3:2 telecine, interlacing and seeded noise.
#pragma once

#include <cstdint>
#include <vector>

namespace cartoon {

// One planar 4:2:0 frame (Y, then Cb and Cr at half width and height).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    Frame(int w, int h);
    std::uint8_t* y() { return bytes.data(); }
    std::uint8_t* cb() { return bytes.data() + width * height; }
    std::uint8_t* cr() { return cb() + (width / 2) * (height / 2); }
    const std::uint8_t* y() const { return bytes.data(); }
    const std::uint8_t* cb() const { return bytes.data() + width * height; }
    const std::uint8_t* cr() const { return cb() + (width / 2) * (height / 2); }
};

enum class Mode {
    progressive,  // one picture per frame
    telecine,     // 3:2 pulldown of a film at 4/5 of the frame rate
    interlaced,   // fields woven from a sequence at twice the frame rate
    shifted,      // progressive pictures one field late: each spans the second
                  // field of a frame and the first field of the next
};

struct ClipOptions {
    int width = 320;
    int height = 240;
    int frames = 60;
    int fps = 30000;  // rate of the stream written
    int fps_div = 1001;
    Mode mode = Mode::progressive;
    int phase = 0;    // telecine: how many frames of the 5-frame pattern are skipped at the start
    bool bottom_first = false;  // telecine and interlaced: the bottom field comes first in time
    int noise = 0;    // noise amplitude: samples move by up to this many levels
    unsigned seed = 1;
    int cut = -1;     // first frame (counted from 0) that shows the second scene; -1: none
};

// Frame `index` (from 0) of the clip.
Frame clip_frame(const ClipOptions& options, int index);

// The progressive picture at time `num` / `den` seconds, with interlaced
// chroma siting (each field's chroma from its own rows), so that fields of
// different pictures can be woven into one frame.
Frame picture_at(const ClipOptions& options, std::int64_t num, std::int64_t den);

// Telecine: the film frame shown by the top (field 0) or bottom (field 1)
// field of stream frame `index`, and the film picture itself.
int film_index(const ClipOptions& options, int index, int field);
Frame film_frame(const ClipOptions& options, int film);

// The progressive picture `index` (from 0) of a shifted clip, whose
// second field in time is that of stream frame `index`.
Frame shifted_picture(const ClipOptions& options, int index);

// Weaves the top field of `top` and the bottom field of `bottom`.
Frame weave(const Frame& top, const Frame& bottom);

}  // namespace cartoon

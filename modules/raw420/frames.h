// Raw planar 4:2:0 frames on the standard streams, as the 420p modules and
// the Y4M modules read and write them (this folder is not a module: it is
// what both stream formats share): a W x H frame is W*H bytes of Y, then
// (W/2)*(H/2) bytes each of Cb and Cr, rows top to bottom.
#pragma once

#include "core/module.h"

namespace raw420 {

// What a stream's frames are.
struct Format {
    int w;
    int h;
    int il;     // interlaced chroma siting (0 or 1)
    int mpeg1;  // centred (MPEG-1) chroma siting (0 or 1)
    int fps;
    int fps_div;
};

// The checks of an import's format, reported under `name`: sizes the
// upsamplers or the 32-bit frame sizes can't take, rates below 1.
bool check_import_format(const Module* m, const Format& f, const char* name);

// Reads the next frame: luma straight into `image`, chroma into `frame`
// (laid out for the stream's size), then upsamples and hands the image on.
// Returns what the import's process_image returns: the downstream result,
// -1 at the end of input (a partial frame is dropped with a warning; so is
// an empty one when `started`, its header read), 0 on a read error or
// failure. A stream not `started` (raw frames) whose first bytes are a
// YUV4MPEG2 header is refused.
int read_frame(Module* m, Image420 frame, Image444* image, int mpeg1, const char* name, int started = 0);

// The checks of an export's frame size, reported under `name`. `il` is the
// export's forced interlacing (-1: each frame's own). Sets `height_mod4`.
bool check_export_size(const Module* m, int il, const char* name, int& height_mod4);

// Downsamples `image` into `frame` (its luma written straight from the
// image) and writes it; 1, or 0 after reporting.
int write_frame(Module* m, Image420 frame, Image444* image, int il, int mpeg1, int height_mod4, const char* name);

}  // namespace raw420

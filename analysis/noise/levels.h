// Noise level detection: inside the non-dark flat areas of a cartoon frame
// any difference between neighbouring pixels is noise; the level is the
// difference below which 95 % of those neighbour pairs stay.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/image.h"

namespace analysis {

// Noise levels of the Y, Cb and Cr planes of one frame.
struct PlaneLevels {
    int y;
    int cb;
    int cr;
};

// floor(sqrt(v / 3)) for v = Y^2 + (2Cr-256)^2 + (2Cb-256)^2, that is
// 0 ... 255^2 + 2 x 256^2.
inline constexpr int kMaxBrightnessSum = 255 * 255 + 2 * 256 * 256;
std::uint8_t brightness(int v);

// The brightness of n pixels.
void brightness_of_pixels(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n,
                          std::uint8_t* out);

// Where the rules found their answers (their k0, count.h) on the last frame
// detected, -1 for none: the next frame is counted around them first.
// Only the speed depends on them.
struct LevelHints {
    int bright = -1;
    int planes[3] = {-1, -1, -1};  // Y, Cb, Cr
};

// Writes each pixel's brightness into `mask` and returns the threshold that
// excludes the darkest fifth of the frame. `guess` is the rule's k0 on the
// frame before, or -1; it becomes this frame's.
int brightness_threshold(const Image444& image, std::uint8_t* mask, int& guess);

// The brightness class of n pixels: 1 above the threshold (0 ... 127),
// else 0. `out` may be `brightness` itself.
void bright_class(const std::uint8_t* brightness, std::size_t n, int threshold, std::uint8_t* out);

// Writes each pixel's brightness class into `mask` (1 above the threshold
// that excludes the darkest fifth of the frame, else 0); returns the
// threshold.
int mark_bright(const Image444& image, std::uint8_t* mask);

// A row of `width` values rounded up to whole blocks of 64 (0 for none).
constexpr std::size_t padded_row_bytes(int width)
{
    return width <= 0 ? 0 : (static_cast<std::size_t>(width) + 63) / 64 * 64;
}

// Bytes of scratch space the detection needs for frames of this width.
constexpr std::size_t detection_scratch_bytes(int width)
{
    return 2 * padded_row_bytes(width);
}

// Shrinks every run of 1s by one pixel at each end, along rows and then
// along columns; runs touching the frame's edge keep that end. `scratch`
// holds detection_scratch_bytes(width) bytes.
void erode_mask(std::uint8_t* mask, int width, int height, std::uint8_t* scratch);

// The same on the mask of values above `threshold`, in one sweep.
void threshold_and_erode(std::uint8_t* mask, int width, int height, int threshold, std::uint8_t* scratch);

// Difference between pixels two apart around a masked pixel below which
// 95 % of the pairs stay; 0 when no pixel is masked. `scratch` holds
// detection_scratch_bytes(width) bytes.
int plane_noise_level(const std::uint8_t* plane, const std::uint8_t* mask, int width, int height,
                      std::uint8_t* scratch);

// Replaces the negative entries of `levels` by detected ones; `mask` holds
// width x height bytes, `scratch` detection_scratch_bytes(width) bytes.
// `hints` carries the rules' answers from one frame to the next.
void detect_levels(PlaneLevels& levels, const Image444& image, std::uint8_t* mask, std::uint8_t* scratch,
                   LevelHints& hints);

}  // namespace analysis

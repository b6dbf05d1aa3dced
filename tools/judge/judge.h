// Judging restored video against the pictures it was made from: which
// pictures come back byte for byte (luma), which are repeated or missing,
// and how much combing is left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace judge {

// Planar 4:2:0 frames of one size, read whole.
struct Clip {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    std::size_t frame_bytes() const;
    int frames() const;
    const std::uint8_t* luma(int frame) const;
};

// Reads a raw 4:2:0 file; false with `error` set when it can't.
bool read_clip(const std::string& path, int width, int height, Clip& clip, std::string& error);

// Rows first ... last (inclusive) are left out of the exact comparison and
// are where combing is measured; an empty band (first > last) compares and
// measures whole frames.
struct Band {
    int first = 0;
    int last = -1;
    bool empty() const { return first > last; }
    bool contains(int row) const { return row >= first && row <= last; }
};

// Pixels of rows first ... last whose upper and lower neighbours both differ
// from them by more than 12 in the same direction (luma). The frame's first
// and last rows have no such pair and never count.
long long combed_pixels(const std::uint8_t* luma, int width, int height, int first, int last);

struct Report {
    int frames = 0;
    int pictures = 0;
    int exact = 0;          // distinct pictures some output frame equals (outside the band)
    int matched_frames = 0; // output frames equal to a picture (outside the band)
    int repeated = 0;       // matched output frames whose picture an earlier one already showed
    int missing = 0;        // pictures no output frame shows
    double band_comb = 0;   // combed pixels per mille of the band (or of whole frames)
    int combed_frames = 0;  // frames combed more than their picture by over `combed_limit` per mille
    double worst_excess = 0;
};

Report judge(const Clip& truth, const Clip& output, const Band& band, double combed_limit);

}  // namespace judge

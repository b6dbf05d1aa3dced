/*
 * Scores an output clip against a truth clip of pictures, both held as raw planar 4:2:0 frames of
 * 8-bit samples with the luma plane first in each frame. judge matches each output frame to a
 * truth picture by the luma rows the band does not contain: a hash narrows the candidates, and a
 * byte comparison confirms one. It counts pictures shown, repeated and missing. It also measures
 * combing in pixels per thousand and compares each frame's combing with that of its matched
 * picture. The truth clip's width and height are used for both clips, so the two must have the
 * same size.
 */
#include "tools/judge/judge.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <unordered_map>

namespace judge {

// The luma plane plus two chroma planes of half width and half height, each rounded down: 160x96
// gives 15360 + 2·80·48 = 23040 bytes.
std::size_t Clip::frame_bytes() const
{
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    return w * h + 2 * (w / 2) * (h / 2);
}

int Clip::frames() const
{
    // The zero check guards the division when width or height is zero; any trailing partial frame
    // is left out of the count.
    return frame_bytes() == 0 ? 0 : static_cast<int>(bytes.size() / frame_bytes());
}

const std::uint8_t* Clip::luma(int frame) const
{
    return bytes.data() + static_cast<std::size_t>(frame) * frame_bytes();
}

bool read_clip(const std::string& path, int width, int height, Clip& clip, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "can't open '" + path + "'";
        return false;
    }
    clip.width = width;
    clip.height = height;
    clip.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file whose length is not a multiple of the frame size is refused, not truncated.
    if (clip.bytes.size() % clip.frame_bytes() != 0) {
        error = "'" + path + "' is not a whole number of " + std::to_string(width) + "x" + std::to_string(height) +
                " frames";
        return false;
    }
    return true;
}

long long combed_pixels(const std::uint8_t* luma, int width, int height, int first, int last)
{
    const auto w = static_cast<std::size_t>(width);
    long long count = 0;
    // Rows are clamped to 1 … height-2 because each pixel needs a row above and below it.
    for (int y = std::max(first, 1); y <= std::min(last, height - 2); ++y) {
        const std::uint8_t* up = luma + (static_cast<std::size_t>(y) - 1) * w;
        const std::uint8_t* own = up + w;
        const std::uint8_t* down = own + w;
        for (std::size_t x = 0; x < w; ++x) {
            const int a = up[x] - own[x];
            const int b = down[x] - own[x];
            // A pixel counts when it stands more than 12 above both neighbours or more than 12
            // below both; up 0, own 255, down 0 gives a = b = -255, which counts, while up 100,
            // own 110, down 130 gives a = -10, which does not.
            count += (a > 12 && b > 12) || (a < -12 && b < -12);
        }
    }
    return count;
}

namespace {

// The luma rows outside the band, hashed (FNV-1a over the bytes).
std::uint64_t outside_hash(const std::uint8_t* luma, int width, int height, const Band& band)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (int y = 0; y < height; ++y) {
        if (band.contains(y))
            continue;
        const std::uint8_t* row = luma + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            hash = (hash ^ row[x]) * 1099511628211ULL;
    }
    return hash;
}

bool outside_equal(const std::uint8_t* a, const std::uint8_t* b, int width, int height, const Band& band)
{
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        // Equal hashes do not prove equal rows, so this byte comparison decides the match.
        if (!band.contains(y) && std::memcmp(a + y * w, b + y * w, w) != 0)
            return false;
    }
    return true;
}

}  // namespace

Report judge(const Clip& truth, const Clip& output, const Band& band, double combed_limit)
{
    Report r;
    r.frames = output.frames();
    r.pictures = truth.frames();
    const int w = truth.width;
    const int h = truth.height;
    const double frame_pixels = static_cast<double>(w) * h;

    // This is a multimap because several pictures can share their outside rows; the first
    // candidate whose bytes match is taken.
    std::unordered_multimap<std::uint64_t, int> by_hash;
    std::vector<double> picture_comb(static_cast<std::size_t>(r.pictures));
    double most_combed_picture = 0;
    for (int p = 0; p < r.pictures; ++p) {
        by_hash.emplace(outside_hash(truth.luma(p), w, h, band), p);
        // Combing is stored per thousand pixels of the whole frame, so a picture with 90 combed
        // pixels in 160x96 scores 5.86.
        picture_comb[static_cast<std::size_t>(p)] = 1000.0 * static_cast<double>(combed_pixels(truth.luma(p), w, h, 0, h - 1)) / frame_pixels;
        most_combed_picture = std::max(most_combed_picture, picture_comb[static_cast<std::size_t>(p)]);
    }

    std::vector<int> shown(static_cast<std::size_t>(r.pictures), 0);
    long long band_combed = 0;
    // An empty band measures band combing over the whole frame.
    const int band_first = band.empty() ? 0 : band.first;
    const int band_last = band.empty() ? h - 1 : band.last;
    for (int f = 0; f < r.frames; ++f) {
        const std::uint8_t* luma = output.luma(f);
        int picture = -1;
        const auto range = by_hash.equal_range(outside_hash(luma, w, h, band));
        for (auto it = range.first; it != range.second && picture < 0; ++it) {
            if (outside_equal(luma, truth.luma(it->second), w, h, band))
                picture = it->second;
        }
        if (picture >= 0) {
            r.matched_frames += 1;
            // The first showing of a picture only marks it; each later showing counts as a repeat.
            if (shown[static_cast<std::size_t>(picture)]++ > 0)
                r.repeated += 1;
        }
        band_combed += combed_pixels(luma, w, h, band_first, band_last);
        const double comb = 1000.0 * static_cast<double>(combed_pixels(luma, w, h, 0, h - 1)) / frame_pixels;
        // A frame matching no picture is held against the most combed truth picture, so only
        // combing beyond the worst in the truth counts as excess.
        const double reference = picture >= 0 ? picture_comb[static_cast<std::size_t>(picture)] : most_combed_picture;
        const double excess = comb - reference;
        r.worst_excess = std::max(r.worst_excess, excess);
        if (excess > combed_limit)
            r.combed_frames += 1;
    }
    for (int count : shown) {
        if (count > 0)
            r.exact += 1;
        else
            r.missing += 1;
    }
    // When there are no frames, band_pixels is 0 and band_comb stays 0.
    const double band_pixels = static_cast<double>(w) * (band_last - band_first + 1) * r.frames;
    r.band_comb = band_pixels > 0 ? 1000.0 * static_cast<double>(band_combed) / band_pixels : 0;
    return r;
}

}  // namespace judge

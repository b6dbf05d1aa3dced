// How noisy a frame is and what it shows, measured on small tiles: the
// standard deviation of the noise (from the tiles where the picture itself
// is flat, or does not change from the frame before), and how much of the
// picture is flat colour (line art) rather than texture and detail.
//
// A tile is two rows of kTileWidth pixels. Its spatial measure is the mean
// absolute response to a 3x3 second-difference kernel, which is zero on
// flat colour and on any linear gradient and grows with detail; its
// temporal measure is the mean absolute difference to the frame before,
// zero where nothing changes. Noise alone gives both a known multiple of
// its standard deviation, so the quietest tiles tell the noise, and the
// share of tiles that noise alone explains tells how flat the picture is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace analysis {

inline constexpr int kTileWidth = 32;
// Rows of a band: a tile is measured on its two middle rows, whose
// neighbours above and below the band holds.
inline constexpr int kBandRows = 4;

// Sums of one band of four rows `r[0]` ... `r[3]` of a plane, for tiles of
// kTileWidth columns from column 1 on (the last tile takes the columns left
// over, so a plane narrower than a tile has one tile of width - 2 columns).
// `sums.curvature[t]`: the absolute second-difference responses of rows 1
// and 2; `sums.slope[t]`: the absolute differences of rows 1 and 2 to their
// right neighbours, and of row 2 to row 1; `sums.change[t]`: the absolute
// differences of rows 1 and 2 to `previous` rows 1 and 2 (not written when
// `previous` is null).
struct TileSums {
    std::uint32_t* curvature;
    std::uint32_t* slope;
    std::uint32_t* change;
};
int band_tiles(int width);
void band_tile_sums(const std::array<const std::uint8_t*, kBandRows>& r,
                    const std::array<const std::uint8_t*, 2>* previous, int width, const TileSums& sums);

// Noise standard deviations are kept in sixteenths: an integer measure that
// is exact on every machine.
inline constexpr int kSigmaUnit = 16;
inline constexpr int kSigmaBins = 256;  // up to 16 levels of standard deviation

// The tiles of one plane of one frame, as histograms of the standard
// deviation each tile's measure would mean if it were noise alone.
struct TileHistograms {
    std::array<std::uint32_t, kSigmaBins> curvature{};
    std::array<std::uint32_t, kSigmaBins> slope{};
    std::array<std::uint32_t, kSigmaBins> change{};
    std::uint32_t tiles = 0;
    std::uint32_t changed_tiles = 0;  // tiles measured against a frame before

    // One tile of `columns` columns.
    void add(const TileSums& sums, int t, int columns, bool changes);
};

// What one plane's tiles say.
struct PlaneNoise {
    int sigma;    // the noise's standard deviation, in sixteenths
    int flat;     // per mille of the tiles whose slopes the noise alone explains
    int still;    // per mille of the tiles whose changes the noise alone explains
    bool measured;  // false when the plane had no tile
    bool grain;     // the noise is coarser than a pixel: it changes from frame to frame more than it curves
};

// Chroma planes come upsampled from 4:2:0: their curvature reads far less
// than their noise, so only their changes between frames can tell it.
enum class PlaneKind { full, upsampled };
PlaneNoise plane_noise(const TileHistograms& h, PlaneKind kind);

// Bands measured: rows 4b ... 4b+3 of every `band_step`-th band.
int measured_bands(int height, int band_step);

// Bytes that keep the measured rows of a plane for the next frame: two rows
// of each measured band.
std::size_t kept_rows_bytes(int width, int height, int band_step);

// Measures a plane's bands into `h`: against the rows kept of the frame
// before when `has_kept`, and then keeps this frame's rows in `kept`.
// `sums` holds kSumKinds x band_tiles(width) words.
inline constexpr int kSumKinds = 3;
void measure_plane(const std::uint8_t* plane, int width, int height, int band_step, std::uint8_t* kept,
                   bool has_kept, TileHistograms& h, std::uint32_t* sums);

// The luma is measured on one band in four, the chroma planes (less
// detailed, and smoothed by their 4:2:0 origin) on one in eight.
inline constexpr int kLumaBandStep = 4;
inline constexpr int kChromaBandStep = 8;

// What the three planes of one frame say.
struct FrameNoise {
    PlaneNoise y;
    PlaneNoise cb;
    PlaneNoise cr;
    bool with_changes;  // measured against a frame before
};

// Measures frame after frame; its buffers lie in a block of
// NoiseMeter::bytes(width, height) bytes handed to lay_out.
struct NoiseMeter {
    int width = 0;
    int height = 0;
    std::uint8_t* kept[3] = {nullptr, nullptr, nullptr};
    std::uint32_t* sums = nullptr;
    bool has_kept = false;

    static std::size_t bytes(int width, int height);
    void lay_out(std::uint8_t* block, int w, int h);

    // The three planes of a frame (Y, Cb, Cr), against the last frame
    // measured unless forget() came in between.
    FrameNoise measure(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr);
    void forget() { has_kept = false; }
};

}  // namespace analysis

#include "analysis/noise/estimate.h"

#include <algorithm>
#include <cstdlib>

namespace analysis {

namespace {

// Gaussian noise of standard deviation s gives the 3x3 kernel
// [1 -2 1; -2 4 -2; 1 -2 1] a response of standard deviation 6s, whose mean
// absolute value is 6s x sqrt(2/pi); the difference of two frames' noise
// has standard deviation s x sqrt(2), mean absolute value 2s / sqrt(pi).
// Sixteenths of s per unit of the mean, times 1000:
// 16 x sqrt(pi/2) / 6 and 16 x sqrt(pi) / 2. Differences between
// neighbours in the frame have the second one's scale.
constexpr std::int64_t kCurvatureScale = 3342;
constexpr std::int64_t kDifferenceScale = 14180;

int sigma_bin(std::uint32_t sum, int samples, std::int64_t scale)
{
    const std::int64_t v = (static_cast<std::int64_t>(sum) * scale + samples * 500) / (samples * 1000LL);
    return static_cast<int>(std::min<std::int64_t>(v, kSigmaBins - 1));
}

int second_difference(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, int x)
{
    const auto row = [x](const std::uint8_t* r) { return r[x - 1] - 2 * r[x] + r[x + 1]; };
    return std::abs(row(a) - 2 * row(b) + row(c));
}

// The smallest value whose bin and those below it hold `part` per mille of
// the `total` tiles.
int quantile(const std::array<std::uint32_t, kSigmaBins>& bins, std::uint32_t total, int part)
{
    const std::uint64_t wanted = (static_cast<std::uint64_t>(total) * static_cast<std::uint64_t>(part) + 999) / 1000;
    std::uint64_t seen = 0;
    for (int v = 0; v < kSigmaBins; ++v) {
        seen += bins[static_cast<std::size_t>(v)];
        if (seen >= wanted && seen > 0)
            return v;
    }
    return kSigmaBins - 1;
}

// Tiles whose value is at most `limit`, per mille.
int share_up_to(const std::array<std::uint32_t, kSigmaBins>& bins, std::uint32_t total, int limit)
{
    if (total == 0)
        return 0;
    std::uint64_t seen = 0;
    for (int v = 0; v <= std::min(limit, kSigmaBins - 1); ++v)
        seen += bins[static_cast<std::size_t>(v)];
    return static_cast<int>(seen * 1000 / total);
}

// The quietest tiles: a tenth of them. Among tiles of noise alone, with 64
// samples each, the tenth quietest reads about 0.86 of the true standard
// deviation.
constexpr int kQuietShare = 100;
constexpr int kQuietBias = 860;

// A tile the noise explains reads at most this much more than the noise
// (per mille), plus half a level for the rounding of the pixels.
constexpr int kExplainedSpread = 1250;
constexpr int kExplainedSlack = kSigmaUnit / 2;

// Per mille of the tiles that must stand still for the changes between
// frames to tell the noise.
constexpr int kStillPicture = 500;
// Grain this much coarser than a pixel curves this many times less than
// white noise of the same strength (a grain blurred over about a pixel
// curves 2.5 times less).
constexpr int kGrainSize = 3;

}  // namespace

int band_tiles(int width)
{
    return width < 3 ? 0 : std::max(1, (width - 2) / kTileWidth);
}

void band_tile_sums(const std::array<const std::uint8_t*, kBandRows>& r,
                    const std::array<const std::uint8_t*, 2>* previous, int width, const TileSums& sums)
{
    const int tiles = band_tiles(width);
    for (int t = 0; t < tiles; ++t) {
        const int first = 1 + t * kTileWidth;
        const int end = t + 1 == tiles ? width - 1 : first + kTileWidth;
        std::uint32_t curvature = 0;
        std::uint32_t slope = 0;
        for (int x = first; x < end; ++x) {
            curvature += static_cast<std::uint32_t>(second_difference(r[0], r[1], r[2], x) +
                                                    second_difference(r[1], r[2], r[3], x));
            slope += static_cast<std::uint32_t>(std::abs(r[1][x + 1] - r[1][x]) + std::abs(r[2][x + 1] - r[2][x]) +
                                                std::abs(r[2][x] - r[1][x]));
        }
        sums.curvature[t] = curvature;
        sums.slope[t] = slope;
        if (previous == nullptr)
            continue;
        std::uint32_t change = 0;
        for (int x = first; x < end; ++x)
            change += static_cast<std::uint32_t>(std::abs(r[1][x] - (*previous)[0][x]) +
                                                 std::abs(r[2][x] - (*previous)[1][x]));
        sums.change[t] = change;
    }
}

void TileHistograms::add(const TileSums& sums, int t, int columns, bool changes)
{
    const auto i = static_cast<std::size_t>(t);
    curvature[static_cast<std::size_t>(sigma_bin(sums.curvature[i], 2 * columns, kCurvatureScale))] += 1;
    slope[static_cast<std::size_t>(sigma_bin(sums.slope[i], 3 * columns, kDifferenceScale))] += 1;
    tiles += 1;
    if (!changes)
        return;
    change[static_cast<std::size_t>(sigma_bin(sums.change[i], 2 * columns, kDifferenceScale))] += 1;
    changed_tiles += 1;
}

PlaneNoise plane_noise(const TileHistograms& h, PlaneKind kind)
{
    PlaneNoise n{0, 0, 0, h.tiles > 0, false};
    if (h.tiles == 0)
        return n;
    const auto unbiased = [](int v) { return (v * 1000 + kQuietBias / 2) / kQuietBias; };
    const auto explained = [](int sigma) { return sigma * kExplainedSpread / 1000 + kExplainedSlack; };
    // The curvature of the quietest tiles tells white noise well, even
    // where everything moves; but noise with grain larger than a pixel
    // curves less than it varies, and fine texture curves as much as noise.
    // Where most of the picture stands still, the changes from frame to
    // frame tell the whole noise, if they are not
    // so much larger than the curvature that they must be something else (a
    // fade, a flash, a picture moving everywhere at once).
    n.sigma = unbiased(quantile(h.curvature, h.tiles, kQuietShare));
    if (h.changed_tiles > 0) {
        const int temporal = unbiased(quantile(h.change, h.changed_tiles, kQuietShare));
        if (share_up_to(h.change, h.changed_tiles, explained(temporal)) >= kStillPicture &&
            (kind == PlaneKind::upsampled || temporal <= kGrainSize * n.sigma + kExplainedSlack)) {
            n.grain = kind == PlaneKind::full && 2 * temporal > 3 * n.sigma + kSigmaUnit;
            n.sigma = temporal;
        }
        n.still = share_up_to(h.change, h.changed_tiles, explained(n.sigma));
    }
    n.flat = share_up_to(h.slope, h.tiles, explained(n.sigma));
    return n;
}

int measured_bands(int height, int band_step)
{
    const int bands = height / kBandRows;
    return (bands + band_step - 1) / band_step;
}

std::size_t kept_rows_bytes(int width, int height, int band_step)
{
    return 2 * static_cast<std::size_t>(measured_bands(height, band_step)) * static_cast<std::size_t>(width);
}

void measure_plane(const std::uint8_t* plane, int width, int height, int band_step, std::uint8_t* kept,
                   bool has_kept, TileHistograms& h, std::uint32_t* sums)
{
    const int tiles = band_tiles(width);
    if (tiles == 0)
        return;
    const auto w = static_cast<std::size_t>(width);
    const auto n = static_cast<std::size_t>(tiles);
    const TileSums tile_sums = {sums, sums + n, sums + 2 * n};
    const int bands = measured_bands(height, band_step);
    for (int b = 0; b < bands; ++b) {
        const std::uint8_t* top = plane + static_cast<std::size_t>(b * band_step * kBandRows) * w;
        const std::array<const std::uint8_t*, kBandRows> r = {top, top + w, top + 2 * w, top + 3 * w};
        std::uint8_t* kept_rows = kept + 2 * static_cast<std::size_t>(b) * w;
        const std::array<const std::uint8_t*, 2> before = {kept_rows, kept_rows + w};
        band_tile_sums(r, has_kept ? &before : nullptr, width, tile_sums);
        for (int t = 0; t < tiles; ++t)
            h.add(tile_sums, t, t + 1 == tiles ? width - 2 - t * kTileWidth : kTileWidth, has_kept);
        std::copy(r[1], r[1] + w, kept_rows);
        std::copy(r[2], r[2] + w, kept_rows + w);
    }
}

std::size_t NoiseMeter::bytes(int width, int height)
{
    return kept_rows_bytes(width, height, kLumaBandStep) + 2 * kept_rows_bytes(width, height, kChromaBandStep) +
           kSumKinds * static_cast<std::size_t>(band_tiles(width)) * sizeof(std::uint32_t);
}

void NoiseMeter::lay_out(std::uint8_t* block, int w, int h)
{
    width = w;
    height = h;
    // The sums first: the block's start is aligned for them.
    sums = reinterpret_cast<std::uint32_t*>(block);
    std::uint8_t* p = block + kSumKinds * static_cast<std::size_t>(band_tiles(w)) * sizeof(std::uint32_t);
    kept[0] = p;
    p += kept_rows_bytes(w, h, kLumaBandStep);
    kept[1] = p;
    p += kept_rows_bytes(w, h, kChromaBandStep);
    kept[2] = p;
    has_kept = false;
}

FrameNoise NoiseMeter::measure(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr)
{
    const std::uint8_t* planes[3] = {y, cb, cr};
    PlaneNoise found[3];
    for (std::size_t p = 0; p < 3; ++p) {
        TileHistograms h;
        measure_plane(planes[p], width, height, p == 0 ? kLumaBandStep : kChromaBandStep, kept[p], has_kept, h,
                      sums);
        found[p] = plane_noise(h, p == 0 ? PlaneKind::full : PlaneKind::upsampled);
    }
    // Chroma noise as large as the luma's or larger is a change of colour
    // the luma's own checks have already told apart from noise.
    for (std::size_t p = 1; p < 3; ++p)
        found[p].sigma = std::min(found[p].sigma, found[0].sigma);
    const bool with_changes = has_kept;
    has_kept = true;
    return {found[0], found[1], found[2], with_changes};
}

}  // namespace analysis

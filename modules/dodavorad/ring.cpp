#include "modules/dodavorad/ring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "modules/dodavorad/divide.h"
#include "modules/dodavorad/ring_avx512.h"

namespace dodavorad {

namespace {

void store_pixels(FrameRing& ring, const Image444& image, int slot, std::size_t first, std::size_t end)
{
    const std::size_t stride = static_cast<std::size_t>(ring.slots) * 3;
    std::uint8_t* out = ring.pixels + ring.at(first, slot);
    for (std::size_t i = first; i < end; ++i, out += stride) {
        out[0] = image.y[i];
        out[1] = image.cb[i];
        out[2] = image.cr[i];
    }
}

}  // namespace

void store_slot(FrameRing& ring, const Image444& image, int slot)
{
    store_pixels(ring, image, slot, 0, static_cast<std::size_t>(image.pixels));
    ring.interlaced[slot] = image.interlaced;
}

void copy_slot(FrameRing& ring, int dst, int src)
{
    const std::size_t n = static_cast<std::size_t>(ring.width) * static_cast<std::size_t>(ring.height);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* to = ring.pixels + ring.at(i, dst);
        const std::uint8_t* from = ring.pixels + ring.at(i, src);
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    ring.levels[dst] = ring.levels[src];
    ring.interlaced[dst] = ring.interlaced[src];
}

void save_left_half(FrameRing& ring, int slot, const Image444& image)
{
    const int half = image.width / 2;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < half; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                  static_cast<std::size_t>(x);
            std::uint8_t* to = ring.pixels + ring.at(i, slot);
            to[0] = image.y[i];
            to[1] = image.cb[i];
            to[2] = image.cr[i];
        }
    }
}

void restore_left_half(Image444& image, const FrameRing& ring, int slot)
{
    const int half = image.width / 2;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < half; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                  static_cast<std::size_t>(x);
            const std::uint8_t* from = ring.pixels + ring.at(i, slot);
            image.y[i] = from[0];
            image.cb[i] = from[1];
            image.cr[i] = from[2];
        }
    }
}

namespace {

// General case, any number of slots: one pixel at a time. Sums may cover
// millions of slots and are kept in 64 bits.
void average_pixels(Image444& image, const FrameRing& ring, int slot, std::size_t first, std::size_t end)
{
    const PlaneLevels& l = ring.levels[slot];
    std::uint8_t* y = image.y;
    std::uint8_t* cb = image.cb;
    std::uint8_t* cr = image.cr;
    for (std::size_t i = first; i < end; ++i) {
        const std::uint8_t* centre = ring.pixels + ring.at(i, slot);
        const int y0 = centre[0];
        const int b0 = centre[1];
        const int r0 = centre[2];
        std::int64_t sy = y0;
        std::int64_t sb = b0;
        std::int64_t sr = r0;
        std::int64_t n = 1;
        for (int j = 0; j < ring.slots; ++j) {
            const std::uint8_t* t = ring.pixels + ring.at(i, j);
            if (j == slot || std::abs(t[0] - y0) > l.y || std::abs(t[1] - b0) > l.cb || std::abs(t[2] - r0) > l.cr)
                continue;
            sy += t[0];
            sb += t[1];
            sr += t[2];
            n += 1;
        }
        y[i] = static_cast<std::uint8_t>((sy + n / 2) / n);
        cb[i] = static_cast<std::uint8_t>((sb + n / 2) / n);
        cr[i] = static_cast<std::uint8_t>((sr + n / 2) / n);
    }
}

// The common depths: blocks of pixels are first gathered from the
// pixel-major ring into one row of (Y, Cb, Cr) triples per slot, so that
// the averaging runs over rows of triples the compiler vectorises.
constexpr int kBlock = 256;

template <int Slots>
struct Block {
    std::uint8_t v[Slots][3 * kBlock + 1];  // one spare byte for 4-byte copies
};

// `last_in_store`: the block ends with the ring's last pixel, whose last
// triple has no byte after it to read along.
template <int Slots>
void gather(const std::uint8_t* triples, int count, bool last_in_store, Block<Slots>& b)
{
    for (int i = 0; i < count; ++i, triples += 3 * Slots) {
        for (int j = 0; j < Slots; ++j) {
            if (last_in_store && i == count - 1 && j == Slots - 1) {
                std::memcpy(&b.v[j][3 * i], triples + 3 * j, 3);
                continue;
            }
            std::uint32_t word = 0;
            std::memcpy(&word, triples + 3 * j, sizeof word);
            std::memcpy(&b.v[j][3 * i], &word, sizeof word);
        }
    }
}

template <int Slots>
[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void average_block(const Block<Slots>& b, int slot,
                                                                               PlaneLevels l, int count,
                                                                               std::uint8_t* __restrict y,
                                                                               std::uint8_t* __restrict cb,
                                                                               std::uint8_t* __restrict cr)
{
    // All in 16-bit lanes: sums of at most nine samples; levels of 255 and
    // more admit everything. |t - t0| <= level is one wrapped comparison:
    // t - t0 + level lies in 0 ... 2 x level exactly then.
    using U = std::uint16_t;
    const auto limit = [](int level) { return static_cast<U>(level < 255 ? level : 255); };
    const U ly = limit(l.y);
    const U lb = limit(l.cb);
    const U lr = limit(l.cr);
    const auto span_y = static_cast<U>(2 * ly);
    const auto span_b = static_cast<U>(2 * lb);
    const auto span_r = static_cast<U>(2 * lr);
    const std::uint8_t* __restrict centre = b.v[slot];
    for (int i = 0; i < count; ++i) {
        const auto shift_y = static_cast<U>(ly - centre[3 * i]);
        const auto shift_b = static_cast<U>(lb - centre[3 * i + 1]);
        const auto shift_r = static_cast<U>(lr - centre[3 * i + 2]);
        U sy = 0;
        U sb = 0;
        U sr = 0;
        U n = 0;
        // The centre is within any level of itself, so it counts here too.
        for (int j = 0; j < Slots; ++j) {
            const U ty = b.v[j][3 * i];
            const U tb = b.v[j][3 * i + 1];
            const U tr = b.v[j][3 * i + 2];
            const auto similar = static_cast<U>((static_cast<U>(ty + shift_y) <= span_y) &
                                                (static_cast<U>(tb + shift_b) <= span_b) &
                                                (static_cast<U>(tr + shift_r) <= span_r));
            const auto mask = static_cast<U>(-similar);
            sy = static_cast<U>(sy + (ty & mask));
            sb = static_cast<U>(sb + (tb & mask));
            sr = static_cast<U>(sr + (tr & mask));
            n = static_cast<U>(n + similar);
        }
        // (sum + n/2) / n by 16-bit high multiplies, picked by n without a
        // branch; n = 1 is the sum itself.
        const auto mean = [n](U sum) {
            U result = sum;
            for (int d = 2; d <= Slots; ++d) {
                const auto q = static_cast<U>(
                    (static_cast<std::uint32_t>(static_cast<U>(sum + d / 2)) * static_cast<std::uint32_t>(kReciprocal[d])) >>
                    kReciprocalShift);
                const auto pick = static_cast<U>(-static_cast<U>(n == d));
                result = static_cast<U>(result ^ ((result ^ q) & pick));
            }
            return result;
        };
        y[i] = static_cast<std::uint8_t>(mean(sy));
        cb[i] = static_cast<std::uint8_t>(mean(sb));
        cr[i] = static_cast<std::uint8_t>(mean(sr));
    }
}

template <int Slots>
void average_blocks(Image444& image, const FrameRing& ring, int slot, std::size_t first, std::size_t end)
{
    Block<Slots> block;
    const auto pixels = static_cast<std::size_t>(image.pixels);
    for (; first < end; first += kBlock) {
        const int count = static_cast<int>(std::min<std::size_t>(kBlock, end - first));
        gather<Slots>(ring.pixels + ring.at(first, 0), count, first + static_cast<std::size_t>(count) == pixels, block);
        average_block<Slots>(block, slot, ring.levels[slot], count, image.y + first, image.cb + first,
                             image.cr + first);
    }
}

// Pixels first ... end-1. Levels below 0 never reach here (detection
// replaces them), so every level admits the centre itself.
void average_range(Image444& image, const FrameRing& ring, int slot, std::size_t first, std::size_t end)
{
    switch (ring.slots) {
    case 3: average_blocks<3>(image, ring, slot, first, end); break;
    case 5: average_blocks<5>(image, ring, slot, first, end); break;
    case 7: average_blocks<7>(image, ring, slot, first, end); break;
    case 9: average_blocks<9>(image, ring, slot, first, end); break;
    default: average_pixels(image, ring, slot, first, end); break;
    }
}

}  // namespace

void temporal_average(Image444& image, const FrameRing& ring, int slot)
{
    average_range(image, ring, slot, 0, static_cast<std::size_t>(image.pixels));
    image.interlaced = ring.interlaced[slot];
}

void store_and_average(Image444& image, FrameRing& ring, int store, int centre, KernelPath path)
{
    ring.interlaced[store] = image.interlaced;
    const auto pixels = static_cast<std::size_t>(image.pixels);
    std::size_t done = 0;
    if (ring_kernel_handles(ring.slots) && path == KernelPath::fastest && cpu_has_avx512vbmi()) {
        const std::size_t blocks = pixels / kBlockPixels;
        store_and_average_avx512(ring.slots, ring.pixels, image.y, image.cb, image.cr, blocks, store, centre,
                                 ring.levels[centre]);
        done = blocks * kBlockPixels;
    }
    store_pixels(ring, image, store, done, pixels);
    average_range(image, ring, centre, done, pixels);
    image.interlaced = ring.interlaced[centre];
}

}  // namespace dodavorad

#include "modules/dodavorad/ring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "modules/dodavorad/dsp.h"

namespace dodavorad {

namespace {

std::uint8_t* image_plane(const Image444& image, int p)
{
    return p == 0 ? image.y : (p == 1 ? image.cb : image.cr);
}

void store_pixels(FrameRing& ring, const Image444& image, int slot, std::size_t first, std::size_t count)
{
    for (int p = 0; p < 3; ++p)
        std::memcpy(ring.plane(slot, p) + first, image_plane(image, p) + first, count);
}

// Copies the left half of every row between an image and a slot.
enum class Direction { to_ring, to_image };
// The image's plane pointers are written through, not the record itself.
void copy_left_half(const Image444& image, const FrameRing& ring, int slot, Direction direction)
{
    const auto half = static_cast<std::size_t>(image.width / 2);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < image.height; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
            std::uint8_t* in_image = image_plane(image, p) + at;
            std::uint8_t* in_ring = ring.plane(slot, p) + at;
            if (direction == Direction::to_ring)
                std::memcpy(in_ring, in_image, half);
            else
                std::memcpy(in_image, in_ring, half);
        }
    }
}

// The slots a slot's average takes in: those within its reach on either
// side, in time order (the ring is filled in slot order), or all of them.
struct Window {
    int first;  // the earliest slot
    int count;  // 2 x reach + 1
    int centre;  // the slot's place in the window

    int slot(const FrameRing& ring, int j) const { return (first + j) % ring.slots; }
};

Window window_of(const FrameRing& ring, int slot)
{
    const int reach = ring.reach[slot];
    if (reach >= ring.full_reach())
        return {0, ring.slots, slot};
    return {(slot - reach + ring.slots) % ring.slots, 2 * reach + 1, reach};
}

// Rings of more slots than the kernels take: one pixel at a time, sums in
// 64 bits (a ring may hold millions of slots).
void average_any_ring(Image444& image, const FrameRing& ring, int slot, std::size_t first, std::size_t end)
{
    const Window window = window_of(ring, slot);
    const PlaneLevels& l = ring.levels[slot];
    const std::uint8_t* centre_y = ring.plane(slot, 0);
    const std::uint8_t* centre_b = ring.plane(slot, 1);
    const std::uint8_t* centre_r = ring.plane(slot, 2);
    for (std::size_t i = first; i < end; ++i) {
        const int y0 = centre_y[i];
        const int b0 = centre_b[i];
        const int r0 = centre_r[i];
        std::int64_t sy = y0;
        std::int64_t sb = b0;
        std::int64_t sr = r0;
        std::int64_t n = 1;
        for (int w = 0; w < window.count; ++w) {
            const int j = window.slot(ring, w);
            const int ty = ring.plane(j, 0)[i];
            const int tb = ring.plane(j, 1)[i];
            const int tr = ring.plane(j, 2)[i];
            if (j == slot || std::abs(ty - y0) > l.y || std::abs(tb - b0) > l.cb || std::abs(tr - r0) > l.cr)
                continue;
            sy += ty;
            sb += tb;
            sr += tr;
            n += 1;
        }
        image.y[i] = static_cast<std::uint8_t>((sy + n / 2) / n);
        image.cb[i] = static_cast<std::uint8_t>((sb + n / 2) / n);
        image.cr[i] = static_cast<std::uint8_t>((sr + n / 2) / n);
    }
}

// Pixels first ... first+count-1 through the kernel (3 ... 9 slots); a
// window of one slot is that slot itself.
void average_with_kernel(const DenoiseDsp& dsp, Image444& image, const FrameRing& ring, int slot, std::size_t first,
                         std::size_t count)
{
    const Window window = window_of(ring, slot);
    std::uint8_t* out[3] = {image.y + first, image.cb + first, image.cr + first};
    if (window.count == 1) {
        for (int p = 0; p < 3; ++p)
            std::memcpy(out[p], ring.plane(slot, p) + first, count);
        return;
    }
    SlotPlanes planes{};
    for (int w = 0; w < window.count; ++w)
        for (int p = 0; p < 3; ++p)
            planes.planes[p][w] = ring.plane(window.slot(ring, w), p) + first;
    dsp.average_slots(planes, window.count, window.centre, ring.levels[slot], static_cast<int>(count), out[0],
                      out[1], out[2]);
}

bool kernel_takes(const FrameRing& ring)
{
    return ring.slots <= kMaxBlockSlots;
}

// Pixels handed to the kernel at once: the frame in pieces whose count fits
// an int and whose rows of every slot stay in the cache between the store
// and the average.
constexpr std::size_t kSweepPixels = 16384;

}  // namespace

void store_slot(FrameRing& ring, const Image444& image, int slot)
{
    store_pixels(ring, image, slot, 0, ring.plane_bytes());
    ring.interlaced[slot] = image.interlaced;
}

void copy_slot(FrameRing& ring, int dst, int src)
{
    for (int p = 0; p < 3; ++p)
        std::memcpy(ring.plane(dst, p), ring.plane(src, p), ring.plane_bytes());
    ring.levels[dst] = ring.levels[src];
    ring.interlaced[dst] = ring.interlaced[src];
    ring.reach[dst] = ring.reach[src];
}

void save_left_half(FrameRing& ring, int slot, const Image444& image)
{
    copy_left_half(image, ring, slot, Direction::to_ring);
}

void restore_left_half(Image444& image, const FrameRing& ring, int slot)
{
    copy_left_half(image, ring, slot, Direction::to_image);
}

void temporal_average(Image444& image, const FrameRing& ring, int slot)
{
    const std::size_t n = ring.plane_bytes();
    if (kernel_takes(ring)) {
        const DenoiseDsp& dsp = denoise_dsp();
        for (std::size_t first = 0; first < n; first += kSweepPixels)
            average_with_kernel(dsp, image, ring, slot, first, std::min(kSweepPixels, n - first));
    } else {
        average_any_ring(image, ring, slot, 0, n);
    }
    image.interlaced = ring.interlaced[slot];
}

void store_and_average(Image444& image, FrameRing& ring, int store, int centre)
{
    ring.interlaced[store] = image.interlaced;
    const std::size_t n = ring.plane_bytes();
    if (kernel_takes(ring)) {
        const DenoiseDsp& dsp = denoise_dsp();
        for (std::size_t first = 0; first < n; first += kSweepPixels) {
            const std::size_t count = std::min(kSweepPixels, n - first);
            store_pixels(ring, image, store, first, count);
            average_with_kernel(dsp, image, ring, centre, first, count);
        }
    } else {
        store_pixels(ring, image, store, 0, n);
        average_any_ring(image, ring, centre, 0, n);
    }
    image.interlaced = ring.interlaced[centre];
}

}  // namespace dodavorad

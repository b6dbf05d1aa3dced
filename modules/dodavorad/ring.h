// The frame ring of the denoiser, stored pixel-major: the Y, Cb, Cr bytes of
// pixel i in slot k lie at (i x slots + k) x 3, so the temporal stage reads
// all slots of one pixel from consecutive bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/image.h"
#include "modules/dodavorad/kernel_path.h"
#include "modules/dodavorad/levels.h"

namespace dodavorad {

struct FrameRing {
    int width;
    int height;
    int slots;
    std::uint8_t* pixels;            // slots x width x height x 3 bytes
    PlaneLevels* levels;             // one per slot
    int* interlaced;                 // the frame flag of each slot

    std::size_t at(std::size_t pixel, int slot) const
    {
        return (pixel * static_cast<std::size_t>(slots) + static_cast<std::size_t>(slot)) * 3;
    }
};

void store_slot(FrameRing& ring, const Image444& image, int slot);
void copy_slot(FrameRing& ring, int dst, int src);
void save_left_half(FrameRing& ring, int slot, const Image444& image);
void restore_left_half(Image444& image, const FrameRing& ring, int slot);

// Each pixel of slot k averaged with the same pixel of every slot whose
// Y, Cb and Cr all lie within slot k's levels; the image also takes slot k's
// interlaced flag.
void temporal_average(Image444& image, const FrameRing& ring, int slot);

// store_slot(ring, image, store) followed by temporal_average(image, ring,
// centre), in one sweep over the ring where the processor allows.
void store_and_average(Image444& image, FrameRing& ring, int store, int centre,
                       KernelPath path = KernelPath::fastest);

}  // namespace dodavorad

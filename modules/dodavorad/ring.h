// The frame ring of the denoiser: one Y, one Cb and one Cr plane per slot,
// so storing a frame is three copies and the temporal stage reads each
// slot's planes as plain rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image.h"
#include "modules/dodavorad/dsp.h"

namespace dodavorad {

struct FrameRing {
    int width;
    int height;
    int slots;
    std::uint8_t* pixels;  // slots x 3 planes of width x height bytes: Y, Cb, Cr of slot 0, then slot 1, ...
    PlaneLevels* levels;   // one per slot
    int* interlaced;       // the frame flag of each slot
    int* reach;            // per slot: the frames on each side its temporal average takes in

    // The whole window on each side: the reach of every slot unless a
    // tuned mode narrows it.
    int full_reach() const { return (slots - 1) / 2; }

    std::size_t plane_bytes() const
    {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }

    // Plane 0 (Y), 1 (Cb) or 2 (Cr) of a slot.
    std::uint8_t* plane(int slot, int p) const
    {
        return pixels + (static_cast<std::size_t>(slot) * 3 + static_cast<std::size_t>(p)) * plane_bytes();
    }
};

void store_slot(FrameRing& ring, const Image444& image, int slot);
void copy_slot(FrameRing& ring, int dst, int src);
void save_left_half(FrameRing& ring, int slot, const Image444& image);
void restore_left_half(Image444& image, const FrameRing& ring, int slot);

// Each pixel of slot k averaged with the same pixel of every slot within
// slot k's reach (all of them at the full reach) whose Y, Cb and Cr all lie
// within slot k's levels; the image also takes slot k's interlaced flag.
void temporal_average(Image444& image, const FrameRing& ring, int slot);

// store_slot(ring, image, store) followed by temporal_average(image, ring,
// centre), in one sweep over the frame.
void store_and_average(Image444& image, FrameRing& ring, int store, int centre);

}  // namespace dodavorad

// The deinterlacer's row kernels as a table, filled once per
// instruction-set level: the generic versions, then the best ones the
// processor has.
#pragma once

#include <cstdint>

#include "cpu/cpu.h"

namespace rodizirer {

// One row of each plane (Y, Cb, Cr).
struct PlaneRows {
    const std::uint8_t* p[3];
};

// The rows around one missing row y for the motion-adaptive rebuild, rows
// past the frame's edges clamped to the nearest row of the same field. The
// kept field is that of the frame being rebuilt; "before" and "after" are
// the opposite fields just before and just after the kept one in time.
struct AdaptiveRows {
    const std::uint8_t* cur[4];     // kept field of this frame: rows y-3, y-1, y+1, y+3
    const std::uint8_t* prev[2];    // kept field of the previous frame: rows y-1, y+1
    const std::uint8_t* next[2];    // kept field of the next frame: rows y-1, y+1
    const std::uint8_t* before[5];  // rows y-4, y-2, y, y+2, y+4
    const std::uint8_t* after[5];
    // Whether the previous and next frames are real ones: at the ends of
    // a sequence the frame itself stands in for them, and must not count
    // as a held picture.
    bool have_prev;
    bool have_next;
};

struct DeintDsp {
    // Marks the combed pixels of the pair whose middle row is `m`, between
    // `a` and `b`, into both rows of the pair (Y 255, Cb and Cr 128; else
    // 0); returns the marked pixels (two per pixel of the row).
    int (*mark_pair_row)(const PlaneRows& a, const PlaneRows& m, const PlaneRows& b, int width, int threshold,
                         int product_floor, std::uint8_t* y0, std::uint8_t* cb0, std::uint8_t* cr0,
                         std::uint8_t* y1, std::uint8_t* cb1, std::uint8_t* cr1);
    // Clears the marks of the pair where the three lines (`lines`: line x 3
    // + frame) stay still across the three frames; returns the pixels
    // cleared.
    int (*still_pair_row)(const PlaneRows* lines, int width, int motion, std::uint8_t* y0, std::uint8_t* cb0,
                          std::uint8_t* cr0, std::uint8_t* y1, std::uint8_t* cb1, std::uint8_t* cr1);
    bool (*any_marked)(const std::uint8_t* row, int width);
    // Marked pixels of `out` become the mean of `above` and `below`, the
    // others take `own`.
    void (*interpolate_row)(std::uint8_t* out, const std::uint8_t* above, const std::uint8_t* own,
                            const std::uint8_t* below, int width);
    // The missing row y rebuilt from the fields around it (mode 4).
    void (*adaptive_row)(std::uint8_t* out, const AdaptiveRows& rows, int width);
};

void deint_dsp_init(DeintDsp& dsp, cpu::Isa isa);
const DeintDsp& deint_dsp();

void deint_fill_generic(DeintDsp& dsp);
void deint_fill_avx2(DeintDsp& dsp);
void deint_fill_avx512(DeintDsp& dsp);

}  // namespace rodizirer

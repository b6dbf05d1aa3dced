// State of the inverse telecine filter: the frame buffer, the decided
// telecine phase and its bookkeeping.
#pragma once

#include <cstdint>
#include <span>

#include "core/module.h"
#include "modules/vivezave/post.h"

namespace vivezave {

inline constexpr const char* kName = "vivezave";

struct Settings {
    int depth;
    int cine_hi;
    int cine_lo;
    int cine_huge;
    int cine_depth;
    int ill_sens;
    int noise;
    int field_order;  // -1: the stream's, 0: top first, 1: bottom first
    int post;         // rebuild the combed areas left after matching
    int decimate;     // 0: match fields only, every frame kept
    int debug;
};

// One buffered frame and its comb count as received.
struct CineFrame {
    Image444 image;
    int ill;
};

// Kernel outcome of rebuilding a combed pair; feeds only the trace.
enum class Outcome { none, kept, second, merged };

struct CineState {
    int capacity;  // buffer size in frames (5 x depth)
    int cine_hi;
    int cine_lo;
    int cine_huge;
    int cine_depth;
    int ill_sens;
    int noise;
    int debug;
    int bottom_first;  // the second field of a telecined frame is its top one
    int locked;        // a 3:2 pattern was found (not forced) in this run
    int passed;        // frames passed downstream in this run
    CineFrame* frames;
    int progressive_warned;
    int count;      // frames held, in slots 0 ... count-1 in arrival order
    int cine;       // phase of the aligned groups 0..3, or -1 when undecided
    int cine_new;   // 1 from a decision until its first group is output
    int pre_cine;   // frames ahead of the first aligned group: 0 or 3
    int delta;      // drop balance of pre-groups, in fifths of a frame
    int prev_ill;   // base level of the group output last
    int weak_pos;   // first peak seen while undecided, or -1
    int out_count;  // frames passed downstream
    Module* module; // the module whose out_image passes frames on
    PostRepair post;

    std::span<CineFrame> slots() { return {frames, static_cast<std::size_t>(capacity)}; }
    CineFrame& at(int slot) { return frames[slot]; }
    int ill(int slot) const { return frames[slot].ill; }
    // The host operations, from the module's own copy.
    const HostServices& host() const { return module->host; }
};

// Both modes warn once per module when frames come marked progressive.
inline void warn_if_progressive(const Module* m, const Image444& image, int& warned)
{
    if (image.interlaced != 0 || warned != 0)
        return;
    m->host.log_warning("[%s] Warning: Input frame marked as progressive, processing may be inaccurate!\n", kName);
    warned = 1;
}

// "4 x value above coefficient x base", compared as exact 64-bit products.
inline bool scaled_above(std::int64_t value, int coefficient, std::int64_t base)
{
    return 4 * value > coefficient * base;
}

inline bool scaled_at_least(std::int64_t value, int coefficient, std::int64_t base)
{
    return 4 * value >= coefficient * base;
}

// Slot of the largest ill in first ... last; each step says which slot wins
// a tie.
enum class Ties { lowest, highest };
int peak_slot(const CineState& s, int first, int last, Ties ties);

// Measures and decisions (measure.cpp, detect.cpp, verify.cpp).
int slot_base_ill(const CineState& s, int first);
int merge_ill(const CineState& s, int a);
bool detect_cine(CineState& s);
void force_cine(CineState& s);
void verify_group(CineState& s, int a);

// Buffer operations (buffer.cpp).
void copy_slot(CineState& s, int dst, int src);  // image and ill
void compact(CineState& s, int first);           // slots first ... count-1 to the front
void reset_phase(CineState& s);                  // back to undecided
int pass_slot(CineState& s, int slot);           // downstream; 0 on failure

// Reconstruction and output (output.cpp).
int output_groups(CineState& s);
int flush_tail(CineState& s);

}  // namespace vivezave

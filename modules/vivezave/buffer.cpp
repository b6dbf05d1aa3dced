// The frame buffer: slots, their measures, compaction and passing on.
#include "analysis/comb/weave.h"
#include "modules/vivezave/state.h"

namespace vivezave {

int peak_slot(const CineState& s, int first, int last, Ties ties)
{
    int best = first;
    for (int k = first + 1; k <= last; ++k) {
        const bool wins = ties == Ties::highest ? s.ill(k) >= s.ill(best) : s.ill(k) > s.ill(best);
        if (wins)
            best = k;
    }
    return best;
}

int slot_base_ill(const CineState& s, int first)
{
    return analysis::group_base_ill(
        {s.ill(first), s.ill(first + 1), s.ill(first + 2), s.ill(first + 3), s.ill(first + 4)});
}

// Comb count of the frame rebuilt from the pair (a, a+1): the field a+1
// shows first (its even rows when the top field comes first) with the other
// field of a.
int merge_ill(const CineState& s, int a)
{
    const Image444& first = s.frames[a + 1].image;
    const Image444& second = s.frames[a].image;
    return s.bottom_first != 0 ? analysis::weave_comb(second, first, s.noise)
                                : analysis::weave_comb(first, second, s.noise);
}

void copy_slot(CineState& s, int dst, int src)
{
    s.host().image_copy(&s.frames[dst].image, &s.frames[src].image);
    s.frames[dst].ill = s.frames[src].ill;
}

void compact(CineState& s, int first)
{
    for (int slot = first; slot < s.count; ++slot)
        copy_slot(s, slot - first, slot);
    s.count -= first;
}

void reset_phase(CineState& s)
{
    s.prev_ill = 0;
    s.cine = -1;
    s.weak_pos = -1;
    s.pre_cine = 0;
}

int pass_slot(CineState& s, int slot)
{
    Module* m = s.module;
    if (m->out_image(m, post_repair(s.post, s.frames[slot].image)) == 0)
        return 0;
    s.out_count += 1;
    s.passed += 1;
    return 1;
}

}  // namespace vivezave

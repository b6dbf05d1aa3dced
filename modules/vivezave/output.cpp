// Reconstruction and output: each aligned group of five frames loses the
// second frame of its combed pair, which is rebuilt from the two fields;
// stray combed frames are patched with copies of their neighbours.
#include <cstdint>
#include <cstring>

#include "modules/vivezave/state.h"
#include "modules/vivezave/trace.h"

namespace vivezave {

namespace {

// Whether a frame that stands out keeps its picture: with the
// post-processing on, when its combing keeps to areas (a 60i title over the
// film combs every frame it covers), which are rebuilt on the way out. A
// frame combed across the picture (an orphan field) is swapped for a
// neighbour as without it.
bool kept_for_repair(CineState& s, int slot)
{
    return s.post.enabled != 0 && !combed_across(s.post, s.frames[slot].image);
}

void replace_frame(CineState& s, int dst, int src, int c)
{
    if (kept_for_repair(s, dst))
        return;
    if (s.debug != 0)
        trace_line(s, "REPLACE: ill[%d]=%d(%lld) BY ill[%d]=%d(%lld)\n", dst, s.ill(dst),
                   static_cast<long long>(scaled(s.ill(dst), c)), src, s.ill(src),
                   static_cast<long long>(scaled(s.ill(src), c)));
    copy_slot(s, dst, src);
}

// The rows of one field of frame a+1 (from row `first_row`, every other
// one) over frame a, in every plane.
void weave_field(Image444& dst, const Image444& src, int first_row)
{
    const auto w = static_cast<std::size_t>(dst.width);
    for (auto [to, from] : {std::pair{dst.y, src.y}, std::pair{dst.cb, src.cb}, std::pair{dst.cr, src.cr}}) {
        for (int y = first_row; y < dst.height; y += 2)
            std::memcpy(to + static_cast<std::size_t>(y) * w, from + static_cast<std::size_t>(y) * w, w);
    }
}

// Rebuilds the pair (a, a+1) into slot a; c is the group's base level.
Outcome recombine_pair(CineState& s, int a, int c)
{
    const int merged = merge_ill(s, a);
    if (scaled_above(merged, s.cine_huge, s.ill(a)))
        return Outcome::kept;  // frame a is far cleaner than the rebuild
    if (scaled_above(merged, s.cine_huge, s.ill(a + 1))) {
        s.host().image_copy(&s.at(a).image, &s.at(a + 1).image);
        return Outcome::second;
    }
    if (c != 0 && scaled_above(merged, s.cine_huge, c)) {
        // A bad rebuild: show a cleaner neighbour instead, if there is one.
        if (s.debug != 0)
            trace_line(s, "BAD IVTC: ill[%d]=%d(%lld)\n", a, merged, static_cast<long long>(scaled(merged, c)));
        int source = -1;
        if (kept_for_repair(s, a))
            source = -1;
        else if (a + 2 < s.count && s.ill(a + 2) < merged)
            source = a + 2;
        else if (a > 0 && s.ill(a - 1) < merged)
            source = a - 1;
        if (source >= 0) {
            s.host().image_copy(&s.at(a).image, &s.at(source).image);
            if (s.debug != 0)
                trace_line(s, "REPLACED BY: ill[%d]=%d(%lld)\n", source, s.ill(source),
                           static_cast<long long>(scaled(s.ill(source), c)));
        }
        return Outcome::merged;
    }
    // The field a+1 shows first: the top one (even rows), or the bottom one.
    weave_field(s.at(a).image, s.at(a + 1).image, s.bottom_first);
    return Outcome::merged;
}

// A pre-group of e frames drops its most combed frame while the drop
// balance allows it (adding 5 - e fifths), else drops nothing (minus e).
int choose_pre_skip(CineState& s, int first, int e)
{
    if (s.delta <= 1) {
        s.delta += 5 - e;
        return peak_slot(s, first, first + e - 1, Ties::lowest);
    }
    s.delta -= e;
    return -1;
}

int output_pre_group(CineState& s, int end, int i_skip)
{
    const int first = end - s.pre_cine;
    if (s.debug != 0) {
        trace_line(s, "PRE CINE: pre_cine=%d i_skip=%d delta=%d\n", s.pre_cine, i_skip, s.delta);
        trace_row(s, first, end - 1, s.ill(i_skip >= 0 ? i_skip : first), {{i_skip, '-', '-'}});
    }
    for (int slot = first; slot < end; ++slot) {
        if (slot != i_skip && pass_slot(s, slot) == 0)
            return 0;
    }
    return 1;
}

bool combed_beyond(const CineState& s, int slot, int c)
{
    return scaled_above(s.ill(slot), s.cine_lo, c);
}

// Frames between the pre-group and the first pair that stand out are
// patched from their neighbours before the first group after a decision.
void patch_lead_in(CineState& s, int k, int index, int c)
{
    for (int l = index - 1; l >= k + 1; --l) {
        if (combed_beyond(s, l, c) && s.ill(l) > s.ill(l - 1))
            replace_frame(s, l, l - 1, c);
    }
    for (int l = k; l <= index - 1; ++l) {
        if (combed_beyond(s, l, c) && s.ill(l) > s.ill(l + 1))
            replace_frame(s, l, l + 1, c);
    }
}

// Frames after the pair that stand out are patched; any patch means the
// pattern is broken. Returns whether a frame was replaced.
bool patch_group(CineState& s, int i, int index, int c)
{
    bool replaced = false;
    if (c > 0 && index + 2 < i + 4) {
        for (int l = index + 2; l <= i + 3; ++l) {
            if (combed_beyond(s, l, c) && s.ill(l) > s.ill(l + 1)) {
                replace_frame(s, l, l + 1, c);
                replaced = true;
            }
        }
        for (int l = i + 4; l >= index + 3; --l) {
            if (combed_beyond(s, l, c) && s.ill(l) > s.ill(l - 1)) {
                replace_frame(s, l, l - 1, c);
                replaced = true;
            }
        }
    }
    const int t = index + 2 > i + 4 ? i + 4 : index + 2;
    if (c > 0 && combed_beyond(s, t, c) && s.ill(t) > s.ill(index)) {
        replace_frame(s, t, index, c);
        replaced = true;
    }
    return replaced;
}

}  // namespace

int output_groups(CineState& s)
{
    int i = s.pre_cine;
    for (;;) {
        const int index = i + s.cine;
        const int c = slot_base_ill(s, i);
        s.prev_ill = c;
        const Outcome outcome = recombine_pair(s, index, c);

        if (s.cine_new != 0) {
            const int e = s.pre_cine;
            const int k = i - e;
            const int i_skip = e > 0 ? choose_pre_skip(s, k, e) : -1;
            if (c > 0 && index > k)
                patch_lead_in(s, k, index, c);
            if (e > 0) {
                if (output_pre_group(s, i, i_skip) == 0)
                    return 0;
                s.pre_cine = 0;
            }
            s.cine_new = 0;
        }

        if (patch_group(s, i, index, c))
            reset_phase(s);
        if (s.debug != 0) {
            const char mark = outcome_mark(outcome);
            trace_row(s, i, i + 4, c, {{index, mark, mark}, {index + 1, '(', ')'}});
        }
        for (int slot = i; slot <= i + 4; ++slot) {
            if (slot != index + 1 && pass_slot(s, slot) == 0)
                return 0;
        }

        i += 5;
        if (s.cine >= 0 && s.count - i > 4) {
            verify_group(s, i);
            if (s.cine >= 0)
                continue;
        }
        break;
    }
    compact(s, i);
    return 1;
}

int flush_tail(CineState& s)
{
    if (s.pre_cine > s.count)
        s.pre_cine = s.count;  // only after a failed output; keep within the buffer
    if (s.debug != 0)
        trace_line(s, "TAIL: pre_cine=%d cine=%d\n", s.pre_cine, s.cine);
    const int a = s.pre_cine + s.cine;
    int dropped = -1;
    Outcome outcome = Outcome::none;
    if (s.cine >= 0 && a + 1 < s.count) {
        outcome = recombine_pair(s, a, s.prev_ill);
        dropped = a + 1;
    }
    if (s.pre_cine > 0) {
        const int i_skip = choose_pre_skip(s, 0, s.pre_cine);
        if (output_pre_group(s, s.pre_cine, i_skip) == 0)
            return 0;
    }
    if (s.debug != 0 && s.pre_cine < s.count) {
        const char mark = outcome_mark(outcome);
        trace_row(s, s.pre_cine, s.count - 1, s.ill(s.pre_cine),
                  {{outcome != Outcome::none ? a : -1, mark, mark}, {dropped, '(', ')'}});
    }
    for (int slot = s.pre_cine; slot < s.count; ++slot) {
        if (slot != dropped && pass_slot(s, slot) == 0)
            return 0;
    }
    return 1;
}

}  // namespace vivezave

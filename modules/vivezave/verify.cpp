// Verification of each group after the first one of a decided phase: a
// scene change, strong combing outside the expected pair, or a pair that
// does not rebuild cleanly drops the phase.
#include <cstdint>

#include "modules/vivezave/state.h"
#include "modules/vivezave/trace.h"

namespace vivezave {

namespace {

bool outside_pair(int slot, int index)
{
    return slot != index && slot != index + 1;
}

}  // namespace

// The three checks run in order, and the first failure calls reset_phase and returns. Callers
// learn the result by testing s.cine >= 0 afterwards. `a` is the first slot of a five-slot group,
// and index = a + cine is the first frame of the expected combed pair.
void verify_group(CineState& s, int a)
{
    const int base = slot_base_ill(s, a);
    const int index = a + s.cine;

    // A scene change: the base rose beyond ill_sens times the last output group's base, for
    // example above 400 after 100 with ill_sens 4. The product is taken in 64 bits.
    if (s.prev_ill > 0 && base > static_cast<std::int64_t>(s.prev_ill) * s.ill_sens) {
        if (s.debug != 0) {
            trace_line(s, "[%03d]: CINE MISSED: base_ill=%d prev_ill=%d(%d)\n", a, base, s.prev_ill,
                       base / s.prev_ill);
            trace_row(s, a, a + 4, base, {{index, '[', ']'}});
        }
        reset_phase(s);
        return;
    }

    // The peak and its more combed neighbour, wrapping within the group: a peak at a+4 has
    // neighbours a+3 and a.
    const int u = peak_slot(s, a, a + 4, Ties::highest);
    const int next = u == a + 4 ? a : u + 1;
    const int prev = u == a ? a + 4 : u - 1;
    const int w = s.ill(prev) > s.ill(next) ? prev : next;
    for (const int x : {u, w}) {
        if (outside_pair(x, index) && scaled_above(s.ill(x), s.cine_lo, base)) {
            if (s.debug != 0) {
                trace_line(s, "[%03d]: CINE MISSED: base_ill=%d ill[%d]=%d(%lld) cine=%d\n", a, base, x, s.ill(x),
                           static_cast<long long>(scaled(s.ill(x), base)), s.cine);
                trace_row(s, a, a + 4, base, {{x, '<', '>'}, {index, '[', ']'}});
            }
            reset_phase(s);
            return;
        }
    }

    // A zero base leaves nothing to scale the merged level against, so the rebuild check is
    // skipped.
    if (base <= 0)
        return;
    const int merged = merge_ill(s, index);
    if (scaled_above(merged, s.cine_hi, base)) {
        if (s.debug != 0) {
            trace_line(s, "[%03d]: CINE MISSED: base_ill=%d merge_ill=%d(%lld)\n", a, base, merged,
                       static_cast<long long>(scaled(merged, base)));
            trace_row(s, a, a + 4, base, {{u, '<', '>'}, {index, '[', ']'}});
        }
        reset_phase(s);
    }
}

}  // namespace vivezave

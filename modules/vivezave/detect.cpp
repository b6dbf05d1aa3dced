// Telecine phase detection: a strong or confirmed weak peak of combing in
// the newest frames decides the phase; a full buffer or the end of input
// forces it from per-position averages.
#include <array>
#include <cstdint>

#include "modules/vivezave/state.h"
#include "modules/vivezave/trace.h"

namespace vivezave {

namespace {

// Phase of the pair starting at slot o: groups start at slot 0, except when
// the pair would straddle two groups (o mod 5 == 4): then three frames form
// a pre-group and the pair is at position 1 of the groups after it.
void set_phase(CineState& s, int o)
{
    s.cine = o % 5;
    s.cine_new = 1;
    s.pre_cine = 0;
    if (s.cine == 4) {
        s.pre_cine = 3;
        s.cine = 1;
    }
}

// base + the excess of ill over base at m, m-5, m-10, ... (slots 6 and up).
std::int64_t weak_sum(const CineState& s, int m, int base)
{
    std::int64_t sum = base;
    for (int k = m; k >= 6; k -= 5)
        sum += static_cast<std::int64_t>(s.ill(k)) - base;
    return sum;
}

// When the partner of a peak is too faint, the recombination quality on
// either side of the peak position, summed over the earlier groups, picks
// the pair.
int pair_side(const CineState& s, int u)
{
    if (u <= 5)
        return u;
    std::int64_t before = 0;
    std::int64_t after = 0;
    for (int k = u; k >= 6; k -= 5) {
        before += merge_ill(s, k - 1);
        after += merge_ill(s, k);
    }
    return after > before ? u - 1 : u;
}

void trace_found(CineState& s, int o, int p, int base)
{
    trace_line(s, "[%03d]: CINE FOUND: base_ill=%d ill[%d]=%d(%lld) cine=%d pre_cine=%d\n", s.count - 5, base, p,
               s.ill(p), static_cast<long long>(scaled(s.ill(p), base)), s.cine, s.pre_cine);
    for (int first = s.count % 5; first <= s.count - 5; first += 5)
        trace_row(s, first, first + 4, base, {{o, '[', ']'}, {p, '<', '>'}});
    trace_line(s, "---\n");
}

}  // namespace

bool detect_cine(CineState& s)
{
    const int n = s.count;
    const int m = peak_slot(s, n - 5, n - 1, Ties::lowest);
    const int maxill = s.ill(m);
    if (m == n - 1)
        return false;  // the frame after the peak has not arrived yet
    int o = m;
    int partner = m + 1;
    if (s.ill(m - 1) > s.ill(m + 1)) {
        o = m - 1;
        partner = m - 1;
    }
    if (o == n - 2)
        return false;
    const int base = slot_base_ill(s, o == n - 5 ? n - 6 : n - 5);

    if (!scaled_at_least(maxill, s.cine_hi, base)) {
        // A faint peak counts only when the same position stood out before.
        const std::int64_t sum = weak_sum(s, m, base);
        if (4 * sum < static_cast<std::int64_t>(s.cine_hi) * base)
            return false;
        if (s.debug != 0) {
            trace_line(s, "[%03d]: WEAK CINE: base_ill=%d sum_ill[%d]=%lld(%lld)\n", n - 5, base, m,
                       static_cast<long long>(sum), static_cast<long long>(scaled(sum, base)));
            trace_row(s, n - 5, n - 1, base, {{o, '[', ']'}, {m, '<', '>'}});
        }
    }
    if (s.weak_pos == -1)
        s.weak_pos = m;

    int marked = m;
    if (!scaled_at_least(s.ill(partner), s.cine_lo, base)) {
        // The partner is too faint to confirm the pair.
        int u = s.weak_pos;
        if (s.weak_pos % 5 == m % 5) {
            if (static_cast<std::int64_t>(n) < 5 * static_cast<std::int64_t>(s.cine_depth) + 5) {
                s.weak_pos = m;
                return false;  // wait for more groups
            }
            u = m;
        }
        o = pair_side(s, u);
        marked = u;
    }
    set_phase(s, o);
    // A 3:2 pattern shows when the peak frame counts as interlaced against
    // its group (cine_lo); progressive frames decide a phase too, on peaks
    // that barely stand out or on no combing at all.
    if (maxill > base && scaled_at_least(maxill, s.cine_lo, base))
        s.locked = 1;
    if (s.debug != 0)
        trace_found(s, o, marked, base);
    return true;
}

void force_cine(CineState& s)
{
    const int n = s.count;
    const int start = n > 9 ? 5 : 0;
    std::array<std::int64_t, 5> acc{};
    for (int p = 0; p < 5; ++p) {
        std::int64_t sum = 0;
        std::int64_t slots = 0;
        for (int k = start; k < n; ++k) {
            if (k % 5 == p) {
                sum += s.ill(k);
                ++slots;
            }
        }
        acc[p] = slots > 0 ? sum / slots : 0;
    }
    int idx = 0;
    for (int p = 1; p < 5; ++p) {
        if (acc[p] > acc[idx])
            idx = p;
    }
    const int c = acc[(idx + 4) % 5] > acc[(idx + 1) % 5] ? (idx + 4) % 5 : idx;
    set_phase(s, c);
    if (s.debug != 0) {
        // The level outside the chosen pair's two phases.
        std::int64_t outside = 0;
        for (int p = 0; p < 5; ++p) {
            if (p != c && p != (c + 1) % 5)
                outside += acc[p];
        }
        const std::int64_t b = outside / 3;
        trace_line(s, "CINE FORCED: base_ill=%lld ill[%d]=%lld(%lld) cine=%d pre_cine=%d\n", static_cast<long long>(b),
                   idx, static_cast<long long>(acc[idx]), static_cast<long long>(4 * acc[idx] / (b != 0 ? b : 1)),
                   s.cine, s.pre_cine);
    }
}

}  // namespace vivezave

// Counting values against thresholds. Both level rules (the darkest fifth,
// 95 % of the pairs) only need to know where the running count of values
// <= k first reaches a budget, so values are counted against sixteen
// thresholds at a time in byte lanes, which vectorises, instead of into a
// histogram one value after another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace analysis {

struct NoiseDsp;

inline constexpr int kThresholds = 16;
// Thresholds are counted in groups of four: a counter may use the first
// one, two, three or four groups.
inline constexpr std::size_t kThresholdGroup = 4;
inline constexpr int kThresholdGroups = kThresholds / kThresholdGroup;
inline constexpr std::size_t kCountLanes = 64;
// Byte lanes hold the counts of this many blocks of 64 values.
inline constexpr std::size_t kMaxPendingBlocks = 255;

using Thresholds = std::array<std::uint8_t, kThresholds>;
using Counts = std::array<std::int64_t, kThresholds>;
using CountLanes = std::array<std::array<std::uint8_t, kCountLanes>, kThresholds>;

// Counts values <= each of the first `groups` x 4 thresholds over any
// number of calls; the counts of the others stay 0.
class AtMostCounter {
public:
    explicit AtMostCounter(const Thresholds& thresholds, int groups = kThresholdGroups);

    void add(const std::uint8_t* values, std::size_t n);
    Counts counts();

private:
    void flush();

    Thresholds thresholds_;
    int groups_;
    const NoiseDsp* dsp_;
    CountLanes lanes_{};
    std::size_t pending_blocks_ = 0;
    Counts totals_{};
};

// Counts of `n` values against the thresholds.
Counts count_at_most(const std::uint8_t* values, std::size_t n, const Thresholds& thresholds,
                     int groups = kThresholdGroups);

// Thresholds first, first + step, ...; those past `last` repeat it.
Thresholds spaced_thresholds(int first, int step, int last);

// Index of the first threshold whose count reaches `budget`, or -1.
int first_reaching(const Counts& counts, std::int64_t budget);

// Both level rules subtract bins 1, 2, ... from a budget that already lost
// bin 0 and answer k - 1 at the first k whose running rest is no longer
// positive: with C(k) the count of values <= k, that is the first k >= 1
// where C(k) >= budget. Given the first such k >= 0, k0, the answer is
// max(k0, 1) - 1.
int answer_from(int k0);

// Consecutive frames have nearly the same noise and brightness, so the
// rules first count only a window of four thresholds around the k0 found
// for the frame before: the first one of the window around `guess`, for a
// rule whose thresholds go up to `last`.
int window_first(int guess, int last);

// k0 from the counts of the window's four thresholds from `first` on, or
// -1 when it lies outside the window. When even `last` stays below the
// budget, k0 is last + 1.
int k0_in_window(const Counts& counts, int first, int last, std::int64_t budget);

}  // namespace analysis

// Counting values against thresholds. Both level rules (the darkest fifth,
// 95 % of the pairs) only need to know where the running count of values
// <= k first reaches a budget, so values are counted against sixteen
// thresholds at a time in byte lanes, which vectorises, instead of into a
// histogram one value after another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>


namespace dodavorad {

struct DenoiseDsp;

inline constexpr int kThresholds = 16;
inline constexpr std::size_t kCountLanes = 64;
// Byte lanes hold the counts of this many blocks of 64 values.
inline constexpr std::size_t kMaxPendingBlocks = 255;

using Thresholds = std::array<std::uint8_t, kThresholds>;
using Counts = std::array<std::int64_t, kThresholds>;
using CountLanes = std::array<std::array<std::uint8_t, kCountLanes>, kThresholds>;

// Counts values <= each of sixteen thresholds over any number of calls.
class AtMostCounter {
public:
    explicit AtMostCounter(const Thresholds& thresholds);

    void add(const std::uint8_t* values, std::size_t n);
    Counts counts();

private:
    void flush();

    Thresholds thresholds_;
    const DenoiseDsp* dsp_;
    CountLanes lanes_{};
    std::size_t pending_blocks_ = 0;
    Counts totals_{};
};

// Counts of `n` values against the thresholds.
Counts count_at_most(const std::uint8_t* values, std::size_t n, const Thresholds& thresholds);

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

// The row kernel (DenoiseDsp::count_blocks) adds to lanes[t][l] the number
// of `blocks` blocks of 64 values whose value in lane l is <= thresholds[t].
// At most kMaxPendingBlocks may be pending in the lanes.

}  // namespace dodavorad

/*
 * Counts values at or below up to sixteen thresholds: whole blocks of 64 go through the table's
 * count_blocks into byte lanes, which are flushed into 64-bit totals before any lane can pass 255,
 * and each call's leftover values are counted one by one. The helpers build the thresholds and
 * turn counts into the k0 that first reaches a budget.
 */
#include "analysis/noise/count.h"

#include <algorithm>

#include "analysis/noise/dsp.h"

namespace analysis {

AtMostCounter::AtMostCounter(const Thresholds& thresholds, int groups)
    : thresholds_(thresholds), groups_(groups), dsp_(&noise_dsp())
{
}

void AtMostCounter::add(const std::uint8_t* values, std::size_t n)
{
    std::size_t blocks = n / kCountLanes;
    while (blocks > 0) {
        // A lane gains at most 1 per block, so 255 pending blocks exactly fill a byte; for
        // example, 250 pending and 10 new blocks run 5, flush, then run the other 5.
        const std::size_t run = std::min(blocks, kMaxPendingBlocks - pending_blocks_);
        dsp_->count_blocks(values, run, thresholds_, groups_, lanes_);
        values += run * kCountLanes;
        blocks -= run;
        pending_blocks_ += run;
        if (pending_blocks_ == kMaxPendingBlocks)
            flush();
    }
    const auto used = static_cast<std::size_t>(groups_) * kThresholdGroup;
    for (std::size_t i = 0; i < n % kCountLanes; ++i)
        for (std::size_t t = 0; t < used; ++t)
            totals_[t] += values[i] <= thresholds_[t];
}

Counts AtMostCounter::counts()
{
    // Flushing first makes the totals complete at any point, which is why counts() is not const.
    flush();
    return totals_;
}

void AtMostCounter::flush()
{
    for (std::size_t t = 0; t < static_cast<std::size_t>(groups_) * kThresholdGroup; ++t) {
        std::uint32_t sum = 0;  // a local sum vectorises
        for (const std::uint8_t v : lanes_[t])
            sum += v;
        totals_[t] += sum;
        lanes_[t].fill(0);
    }
    pending_blocks_ = 0;
}

Thresholds spaced_thresholds(int first, int step, int last)
{
    Thresholds t{};
    for (int i = 0; i < kThresholds; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min(first + i * step, last));
    return t;
}

int first_reaching(const Counts& counts, std::int64_t budget)
{
    for (int i = 0; i < kThresholds; ++i)
        if (counts[static_cast<std::size_t>(i)] >= budget)
            return i;
    return -1;
}

int answer_from(int k0)
{
    return std::max(k0, 1) - 1;
}

int window_first(int guess, int last)
{
    // For example, guess 50 gives the window 48 ... 51, and guess 127 with last 127 gives 124 ...
    // 127.
    return std::clamp(guess - 2, 0, last - static_cast<int>(kThresholdGroup) + 1);
}

int k0_in_window(const Counts& counts, int first, int last, std::int64_t budget)
{
    constexpr int kWindow = static_cast<int>(kThresholdGroup);
    // A budget already reached at the window's first threshold puts k0 there or lower, which is
    // certain only when first is 0.
    if (counts[0] >= budget)
        return first == 0 ? 0 : -1;  // below the window, unless nothing is
    for (int i = 1; i < kWindow; ++i)
        if (counts[static_cast<std::size_t>(i)] >= budget)
            return first + i;
    return first + kWindow - 1 == last ? last + 1 : -1;
}

Counts count_at_most(const std::uint8_t* values, std::size_t n, const Thresholds& thresholds, int groups)
{
    AtMostCounter counter(thresholds, groups);
    counter.add(values, n);
    return counter.counts();
}

}  // namespace analysis

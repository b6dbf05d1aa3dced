// Micro-benchmarks of the pixel kernels on 1080p rows and planes, at every
// instruction set this processor runs (the name ends in its name).
// Build with -DDULM_BENCH=ON; run build-bench/bench/dulm_kernels.
#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/areas/marks.h"
#include "analysis/comb/dsp.h"
#include "analysis/noise/count.h"
#include "analysis/noise/levels.h"
#include "cpu/cpu.h"
#include "image/image.h"
#include "image/resample/dsp.h"
#include "modules/dodavorad/ring.h"
#include "modules/dodavorad/spatial.h"

namespace {

// The frame size every kernel is measured on; kPixels, 2,073,600, is one plane's pixel count and
// the unit reported as items per iteration.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;

// Bytes from 120 to 131 (120 plus a draw modulo 12) from a generator with a fixed seed, so runs at
// each instruction set see the same input.
std::vector<std::uint8_t> noisy(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& x : v)
        x = static_cast<std::uint8_t>(120 + rng() % 12);
    return v;
}

// One spatial pass over a noisy plane.
void spatial_pass_plane(benchmark::State& state)
{
    const auto original = noisy(kPixels, 5);
    auto plane = original;
    std::vector<std::uint8_t> old(dodavorad::row_buffer_bytes(kWidth));
    const dodavorad::RowBuffers rows{old.data()};
    for (auto _ : state) {
        // The plane is restored from the original outside the timing; without it each pass after
        // the first would filter already filtered pixels.
        state.PauseTiming();
        plane = original;
        state.ResumeTiming();
        benchmark::DoNotOptimize(dodavorad::filter_pass(plane.data(), kWidth, kHeight, rows, 9));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
}

// Storing a noisy frame into a ring of 3 (depth=1) or 5 (depth=2) slots and
// averaging the emitted one.
void ring_store_and_average(benchmark::State& state, int slots)
{
    // Three planes per slot, so 5 slots hold 15 whole planes of noise.
    auto store = noisy(kPixels * 3 * static_cast<std::size_t>(slots), 6);
    std::vector<analysis::PlaneLevels> levels(static_cast<std::size_t>(slots), analysis::PlaneLevels{9, 3, 3});
    std::vector<int> flags(static_cast<std::size_t>(slots), 0);
    // Half the slot count, rounded down: 1 for 3 slots, 2 for 5.
    std::vector<int> reach(static_cast<std::size_t>(slots), slots / 2);
    dodavorad::FrameRing ring{kWidth, kHeight, slots, store.data(), levels.data(), flags.data(), reach.data()};
    auto frame = noisy(kPixels * 3, 7);
    Image444 image{};
    image444_init(&image, kWidth, kHeight, frame.data());
    // The same frame is stored on every iteration; ClobberMemory keeps the compiler from dropping
    // the writes into the ring as unobserved.
    for (auto _ : state) {
        dodavorad::store_and_average(image, ring, 0, slots / 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
}

// The brightness of a frame counted against sixteen thresholds.
void brightness_and_count(benchmark::State& state)
{
    const auto frame = noisy(kPixels * 3, 8);
    std::vector<std::uint8_t> mask(kPixels);
    const auto thresholds = analysis::spaced_thresholds(7, 8, 127);
    for (auto _ : state) {
        // The frame's three planes lie back to back, so the second and third start kPixels and 2 *
        // kPixels bytes in; the mask gets one byte per pixel and is counted next.
        analysis::brightness_of_pixels(frame.data(), frame.data() + kPixels, frame.data() + 2 * kPixels, kPixels,
                                        mask.data());
        benchmark::DoNotOptimize(analysis::count_at_most(mask.data(), kPixels, thresholds));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
}

void upsample_interlaced_plane(benchmark::State& state)
{
    auto plane = noisy(kPixels, 4);
    for (auto _ : state) {
        // The kernel table is fetched inside the loop, so its lookup is timed too; the plane is
        // upsampled in place and is not reset between iterations.
        resample::resample_dsp().upsample_columns_interlaced(plane.data(), kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
}

void comb_count_row(benchmark::State& state)
{
    const auto rows = noisy(static_cast<std::size_t>(kWidth) * 12, 5);
    analysis::CombRows r{};
    // Twelve rows in four-row groups: group k takes rows 4k to 4k+3 as p0, q1, p2 and q3, so group
    // 2 uses rows 8 to 11.
    for (std::size_t k = 0; k < 3; ++k) {
        r.p0[k] = rows.data() + kWidth * (4 * k);
        r.q1[k] = rows.data() + kWidth * (4 * k + 1);
        r.p2[k] = rows.data() + kWidth * (4 * k + 2);
        r.q3[k] = rows.data() + kWidth * (4 * k + 3);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis::comb_dsp().count_comb_row(r, kWidth, 768));
    // Each call counts one row, so items are kWidth per iteration rather than a plane.
    state.SetItemsProcessed(state.iterations() * kWidth);
}

// Marking the combed pairs of a noisy frame.
void mark_interlaced_frame(benchmark::State& state)
{
    auto source = noisy(kPixels * 3, 9);
    std::vector<std::uint8_t> marks(kPixels * 3);
    Image444 cur{};
    Image444 out{};
    image444_init(&cur, kWidth, kHeight, source.data());
    image444_init(&out, kWidth, kHeight, marks.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis::mark_interlaced(out, cur, 6));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
}

// Registers `body` once per instruction set, switching the tables to it first.
void at_every_isa(const std::string& name, const std::function<void(benchmark::State&)>& body)
{
    // Only instruction sets this processor reports are registered, so a level that is built but
    // not runnable here gives no benchmark.
    for (const cpu::Isa isa : cpu::built_isas()) {
        if (!cpu::processor_has(isa))
            continue;
        benchmark::RegisterBenchmark((name + "/" + cpu::isa_name(isa)).c_str(),
                                     [isa, body](benchmark::State& state) {
                                         cpu::use_isa(isa);
                                         body(state);
                                     });
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Benchmarks are registered before Initialize parses the flags, so filter options on the
    // command line see all of them.
    at_every_isa("spatial_pass_plane", spatial_pass_plane);
    at_every_isa("ring_store_and_average/3", [](benchmark::State& s) { ring_store_and_average(s, 3); });
    at_every_isa("ring_store_and_average/5", [](benchmark::State& s) { ring_store_and_average(s, 5); });
    at_every_isa("brightness_and_count", brightness_and_count);
    at_every_isa("upsample_interlaced_plane", upsample_interlaced_plane);
    at_every_isa("comb_count_row", comb_count_row);
    at_every_isa("mark_interlaced_frame", mark_interlaced_frame);
    benchmark::Initialize(&argc, argv);
    // Arguments the library did not use are reported and end the process with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

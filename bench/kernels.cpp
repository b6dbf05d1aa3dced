// Micro-benchmarks of the pixel kernels on one 1920-wide row or plane.
// Build with -DDULM_BENCH=ON; run build/bench/dulm_kernels.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "image/resample.h"
#include "image/image.h"
#include "modules/dodavorad/count.h"
#include "modules/dodavorad/levels.h"
#include "modules/dodavorad/ring.h"
#include "modules/dodavorad/spatial.h"
#include "modules/rodizirer/mask.h"
#include "modules/vivezave/measure.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<std::uint8_t> noisy(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& x : v)
        x = static_cast<std::uint8_t>(120 + rng() % 12);
    return v;
}

void spatial_interior_row(benchmark::State& state)
{
    const auto widen = [](const std::vector<std::uint8_t>& v) {
        std::vector<std::uint16_t> wide(v.size());
        dodavorad::widen_row(v.data(), static_cast<int>(v.size()), wide.data());
        return wide;
    };
    const auto a = widen(noisy(kWidth, 1));
    const auto b = widen(noisy(kWidth, 2));
    const auto c = widen(noisy(kWidth, 3));
    std::vector<std::uint8_t> out(kWidth);
    for (auto _ : state)
        benchmark::DoNotOptimize(dodavorad::filter_row_interior(a.data(), b.data(), c.data(), kWidth, 6, out.data()));
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(spatial_interior_row);

dodavorad::KernelPath path_of(const benchmark::State& state)
{
    return state.range(0) == 0 ? dodavorad::KernelPath::fastest : dodavorad::KernelPath::portable;
}

// One spatial pass over a noisy 1080p plane; argument 0 runs the
// processor's fastest kernels, 1 the portable loops.
void spatial_pass_plane(benchmark::State& state)
{
    const auto original = noisy(static_cast<std::size_t>(kWidth) * kHeight, 5);
    auto plane = original;
    std::vector<std::uint8_t> old_row(kWidth);
    std::vector<std::uint8_t> new_row(kWidth);
    std::vector<std::uint16_t> wide(dodavorad::wide_row_count * (kWidth + 2));
    const dodavorad::RowBuffers rows{old_row.data(), new_row.data(), wide.data()};
    for (auto _ : state) {
        state.PauseTiming();
        plane = original;
        state.ResumeTiming();
        benchmark::DoNotOptimize(dodavorad::filter_pass(plane.data(), kWidth, kHeight, rows, 9, path_of(state)));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(spatial_pass_plane)->Arg(0)->Arg(1);

// Storing a noisy 1080p frame into a ring of 3 (depth=1) or 5 (depth=2)
// slots and averaging the emitted one; argument 0 as above.
void ring_store_and_average(benchmark::State& state)
{
    const int slots = static_cast<int>(state.range(1));
    const auto pixels = static_cast<std::size_t>(kWidth) * kHeight;
    auto store = noisy(pixels * 3 * static_cast<std::size_t>(slots), 6);
    std::vector<dodavorad::PlaneLevels> levels(static_cast<std::size_t>(slots), dodavorad::PlaneLevels{9, 3, 3});
    std::vector<int> flags(static_cast<std::size_t>(slots), 0);
    dodavorad::FrameRing ring{kWidth, kHeight, slots, store.data(), levels.data(), flags.data()};
    auto frame = noisy(pixels * 3, 7);
    Image444 image{};
    image444_init(&image, kWidth, kHeight, frame.data());
    for (auto _ : state) {
        dodavorad::store_and_average(image, ring, 0, slots / 2, path_of(state));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(ring_store_and_average)->Args({0, 3})->Args({1, 3})->Args({0, 5})->Args({1, 5});

// The brightness of a 1080p frame counted against sixteen thresholds;
// argument 0 as above.
void brightness_and_count(benchmark::State& state)
{
    const auto pixels = static_cast<std::size_t>(kWidth) * kHeight;
    const auto frame = noisy(pixels * 3, 8);
    std::vector<std::uint8_t> mask(pixels);
    const auto thresholds = dodavorad::spaced_thresholds(7, 8, 127);
    for (auto _ : state) {
        dodavorad::brightness_of_pixels(frame.data(), frame.data() + pixels, frame.data() + 2 * pixels, pixels,
                                        mask.data(), path_of(state));
        benchmark::DoNotOptimize(dodavorad::count_at_most(mask.data(), pixels, thresholds, path_of(state)));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(brightness_and_count)->Arg(0)->Arg(1);

void upsample_interlaced_plane(benchmark::State& state)
{
    auto plane = noisy(static_cast<std::size_t>(kWidth) * kHeight, 4);
    for (auto _ : state) {
        resample::upsample_columns_interlaced(plane.data(), kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(upsample_interlaced_plane);

void comb_count_row(benchmark::State& state)
{
    const auto rows = noisy(static_cast<std::size_t>(kWidth) * 12, 5);
    vivezave::CombRows r{};
    for (int k = 0; k < 3; ++k) {
        r.p0[static_cast<std::size_t>(k)] = rows.data() + kWidth * (4 * k);
        r.q1[static_cast<std::size_t>(k)] = rows.data() + kWidth * (4 * k + 1);
        r.p2[static_cast<std::size_t>(k)] = rows.data() + kWidth * (4 * k + 2);
        r.q3[static_cast<std::size_t>(k)] = rows.data() + kWidth * (4 * k + 3);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(vivezave::count_comb_row(r, kWidth, 768));
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(comb_count_row);

}  // namespace

BENCHMARK_MAIN();

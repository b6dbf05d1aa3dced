// Micro-benchmarks of the pixel kernels on one 1920-wide row or plane.
// Build with -DDULM_BENCH=ON; run build/bench/dulm_kernels.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "image/resample.h"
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

// One spatial pass over a noisy 1080p plane; argument 0 runs the
// processor's fastest rows, 1 the portable ones.
void spatial_pass_plane(benchmark::State& state)
{
    const auto path = state.range(0) == 0 ? dodavorad::KernelPath::fastest : dodavorad::KernelPath::portable;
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
        benchmark::DoNotOptimize(dodavorad::filter_pass(plane.data(), kWidth, kHeight, rows, 9, path));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(spatial_pass_plane)->Arg(0)->Arg(1);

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

// Instruction-set levels of the pixel kernels. Every kernel family has a
// generic C++ version and, per architecture, versions for wider vector
// instruction sets; the family's init fills its table for the active level.
#pragma once

#include <span>

namespace cpu {

// x86-64: generic < avx2 < avx512; AArch64: generic < neon.
enum class Level { generic, avx2, avx512, neon };

const char* level_name(Level level);

// The levels this build has kernels for on its architecture, lowest first,
// up to the build's cap (DULM_CPU_MAX).
std::span<const Level> built_levels();

// Whether the processor runs a level's kernels.
bool processor_has(Level level);

// The best level that is built and that the processor runs.
Level best_level();

// The level the dispatch tables follow: best_level() unless lowered.
Level active_level();

// Runs the kernels as on a smaller processor (tests, benchmarks). A level
// that is not built or not runnable here is refused: returns false.
bool use_level(Level level);

// Whether kernels of `wanted` may run at level `active`: the levels below
// `active` on the same architecture, and itself.
bool includes(Level active, Level wanted);

}  // namespace cpu

namespace cpu {

// A kernel family's table for the active level, filled again when the
// active level changes.
template <typename Table, void (*Init)(Table&, Level)>
const Table& table_for_active_level()
{
    static Table table{};
    static bool filled = false;
    static Level filled_for = Level::generic;
    const Level level = active_level();
    if (!filled || filled_for != level) {
        Init(table, level);
        filled = true;
        filled_for = level;
    }
    return table;
}

}  // namespace cpu

/*
 * Picks the instruction-set level the kernel tables follow. The architecture's levels, lowest
 * first, are cut at the build's cap. Runtime detection picks the highest of them the processor
 * runs, cached once as the best level and as the starting active level. use_level may lower the
 * active level, but only within what the best level includes.
 */
#include "core/cpu.h"

#include <array>
#include <cstring>

namespace cpu {

namespace {

#if defined(__x86_64__)
constexpr std::array kArchitectureLevels = {Level::generic, Level::avx2, Level::avx512};
#elif defined(__aarch64__)
constexpr std::array kArchitectureLevels = {Level::generic, Level::neon};
#else
constexpr std::array kArchitectureLevels = {Level::generic};
#endif

// The build's cap, a level name or "best" (set by CMake's DULM_CPU_MAX).
#ifdef DULM_CPU_MAX
constexpr const char* kBuildCap = DULM_CPU_MAX;
#else
constexpr const char* kBuildCap = "best";
#endif

// The cap's position plus one: cap "avx2" on x86-64 gives 2, keeping generic and avx2; "best" or
// an unknown name keeps all.
std::size_t built_count()
{
    for (std::size_t i = 0; i < kArchitectureLevels.size(); ++i)
        if (std::strcmp(kBuildCap, level_name(kArchitectureLevels[i])) == 0)
            return i + 1;
    return kArchitectureLevels.size();
}

bool detect(Level level)
{
    switch (level) {
    case Level::generic: return true;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // AVX2 kernels also need FMA, so both must be reported.
    case Level::avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    case Level::avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0;
#endif
#if defined(__aarch64__)
    case Level::neon: return true;  // part of every AArch64 processor
#endif
    default: return false;
    }
}

Level detect_best()
{
    Level best = Level::generic;
    // Levels come lowest first, so the last one detected is the highest.
    for (const Level level : built_levels())
        if (detect(level))
            best = level;
    return best;
}

Level& active()
{
    static Level level = detect_best();
    return level;
}

}  // namespace

const char* level_name(Level level)
{
    switch (level) {
    case Level::generic: return "generic";
    case Level::avx2: return "avx2";
    case Level::avx512: return "avx512";
    case Level::neon: return "neon";
    }
    return "unknown";
}

std::span<const Level> built_levels()
{
    static const std::size_t count = built_count();
    return {kArchitectureLevels.data(), count};
}

// Checks against every architecture level, not only the built ones, so a level above the cap may
// report true.
bool processor_has(Level level)
{
    for (const Level built : kArchitectureLevels)
        if (built == level)
            return detect(level);
    return false;
}

Level best_level()
{
    static const Level best = detect_best();
    return best;
}

Level active_level()
{
    return active();
}

bool use_level(Level level)
{
    for (const Level built : built_levels()) {
        if (built == level && processor_has(level) && includes(best_level(), level)) {
            active() = level;
            return true;
        }
    }
    return false;
}

bool includes(Level current, Level wanted)
{
    if (wanted == Level::generic)
        return true;
    // NEON is outside the x86 order: besides generic, it includes only itself.
    if (current == Level::neon || wanted == Level::neon)
        return current == wanted;
    // On x86-64 the enum order is the rank: includes(avx2, avx512) is false, includes(avx512,
    // avx2) true.
    return static_cast<int>(wanted) <= static_cast<int>(current);
}

}  // namespace cpu

/*
 * Chooses the instruction set that the kernel tables follow. built_count cuts the architecture's
 * list at the build cap, detect asks the processor through compiler builtins, and detect_best
 * keeps the highest built set the processor runs. The active set is a function-local static that
 * starts at that best set. use_isa can lower it to any built, runnable set that the best one
 * includes.
 */
#include "cpu/cpu.h"

#include <cstring>

namespace cpu {

namespace {

// The build's cap, an instruction set's name or "best" (set by CMake's DULM_CPU_MAX).
#ifdef DULM_CPU_MAX
constexpr const char* kBuildCap = DULM_CPU_MAX;
#else
constexpr const char* kBuildCap = "best";
#endif

std::size_t built_count()
{
    // On x86-64 with the cap "avx2", index 1 matches and 2 is returned: generic and avx2. "best"
    // or an unknown name matches nothing, so the whole list is kept.
    for (std::size_t i = 0; i < kArchitectureIsas.size(); ++i)
        if (std::strcmp(kBuildCap, isa_name(kArchitectureIsas[i])) == 0)
            return i + 1;
    return kArchitectureIsas.size();
}

bool detect(Isa isa)
{
    switch (isa) {
    case Isa::generic: return true;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    case Isa::avx2:
        // The builtin must be initialised before querying. The avx2 kernels also need FMA.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    case Isa::avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0;
#endif
#if defined(__aarch64__)
    case Isa::neon: return true;  // part of every AArch64 processor
#endif
    // Sets of another architecture land here and report false.
    default: return false;
    }
}

Isa detect_best()
{
    Isa best = Isa::generic;
    // The list is lowest first, so the last set detected is the highest.
    for (const Isa isa : built_isas())
        if (detect(isa))
            best = isa;
    return best;
}

Isa& active()
{
    // Initialised on the first call only. Returning a reference lets use_isa overwrite it.
    static Isa isa = detect_best();
    return isa;
}

}  // namespace

const char* isa_name(Isa isa)
{
    switch (isa) {
    case Isa::generic: return "generic";
    case Isa::avx2: return "avx2";
    case Isa::avx512: return "avx512";
    case Isa::neon: return "neon";
    }
    return "unknown";
}

std::span<const Isa> built_isas()
{
    static const std::size_t count = built_count();
    return {kArchitectureIsas.data(), count};
}

bool processor_has(Isa isa)
{
    // This searches the whole architecture list, not the capped one, so a set above the cap is
    // still detected.
    for (const Isa built : kArchitectureIsas)
        if (built == isa)
            return detect(isa);
    return false;
}

Isa best_isa()
{
    static const Isa best = detect_best();
    return best;
}

Isa active_isa()
{
    return active();
}

bool use_isa(Isa isa)
{
    for (const Isa built : built_isas()) {
        // The includes check refuses any request to go above the best set.
        if (built == isa && processor_has(isa) && includes(best_isa(), isa)) {
            active() = isa;
            return true;
        }
    }
    return false;
}

bool includes(Isa current, Isa wanted)
{
    if (wanted == Isa::generic)
        return true;
    // neon includes only itself and generic. The x86 sets compare by enum order.
    if (current == Isa::neon || wanted == Isa::neon)
        return current == wanted;
    return static_cast<int>(wanted) <= static_cast<int>(current);
}

}  // namespace cpu

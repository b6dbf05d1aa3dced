// Instruction sets of the pixel kernels. Every kernel family has a generic
// C++ version and, per architecture, versions for wider vector instruction
// sets; the family's table is filled for the active instruction set.
#pragma once

#include <array>
#include <span>

namespace cpu {

// x86-64: generic < avx2 < avx512; AArch64: generic < neon.
enum class Isa { generic, avx2, avx512, neon };

// The instruction sets of the architecture being built for, lowest first:
// only their kernel files are compiled.
#if defined(__x86_64__)
inline constexpr std::array kArchitectureIsas = {Isa::generic, Isa::avx2, Isa::avx512};
#elif defined(__aarch64__)
inline constexpr std::array kArchitectureIsas = {Isa::generic, Isa::neon};
#else
inline constexpr std::array kArchitectureIsas = {Isa::generic};
#endif

const char* isa_name(Isa isa);

// The instruction sets this build has kernels for on its architecture,
// lowest first, up to the build's cap (DULM_CPU_MAX).
std::span<const Isa> built_isas();

// Whether the processor runs an instruction set's kernels.
bool processor_has(Isa isa);

// The best instruction set that is built and that the processor runs.
Isa best_isa();

// The instruction set the dispatch tables follow: best_isa() unless lowered.
Isa active_isa();

// Runs the kernels as on a smaller processor (tests, benchmarks). An
// instruction set that is not built or not runnable here is refused:
// returns false.
bool use_isa(Isa isa);

// Whether kernels of `wanted` may run when `active` is: the instruction
// sets below `active` on the same architecture, and itself.
bool includes(Isa active, Isa wanted);

}  // namespace cpu

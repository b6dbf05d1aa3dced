// The denoiser's hot loops come in two versions: portable loops the
// compiler vectorises, and hand-vectorised AVX-512 kernels for processors
// that have it. Callers pick the fastest; tests hold it to the portable one.
#pragma once

namespace dodavorad {

enum class KernelPath { fastest, portable };

// Processor features the AVX-512 kernels need, read once.
bool cpu_has_avx512();
bool cpu_has_avx512vbmi();

}  // namespace dodavorad

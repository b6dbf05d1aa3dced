/*
 * Tells whether the processor has AVX-512BW, and VBMI too, with each answer computed once and
 * cached.
 */
#include "modules/dodavorad/kernel_path.h"

namespace dodavorad {

namespace {

bool supports(bool (*check)())
{
    // Sets up the processor data that __builtin_cpu_supports reads, in case it is called early.
    __builtin_cpu_init();
    return check();
}

}  // namespace

bool cpu_has_avx512()
{
    static const bool has = supports([] { return __builtin_cpu_supports("avx512bw") != 0; });
    return has;
}

bool cpu_has_avx512vbmi()
{
    static const bool has =
        supports([] { return __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vbmi") != 0; });
    return has;
}

}  // namespace dodavorad

#include "modules/dodavorad/dsp.h"

#include "modules/dodavorad/kernels.h"

namespace dodavorad {

void denoise_fill_generic(DenoiseDsp& dsp)
{
    fill_from_kernels(dsp);
}

void denoise_dsp_init(DenoiseDsp& dsp, cpu::Isa isa)
{
    denoise_fill_generic(dsp);
#if defined(__x86_64__)
    if (cpu::includes(isa, cpu::Isa::avx2))
        denoise_fill_avx2(dsp);
    if (cpu::includes(isa, cpu::Isa::avx512))
        denoise_fill_avx512(dsp);
#elif defined(__aarch64__)
    if (cpu::includes(isa, cpu::Isa::neon))
        denoise_fill_neon(dsp);
#else
    static_cast<void>(isa);
#endif
}

const DenoiseDsp& denoise_dsp()
{
    return cpu::table_for_active_isa<DenoiseDsp, denoise_dsp_init>();
}

}  // namespace dodavorad

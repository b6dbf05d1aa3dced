// The area search's table: the generic entry, then those of each
// instruction set up to the active one.
#include "analysis/repair/dsp.h"

#include "analysis/repair/kernels.h"

namespace analysis {

void repair_fill_generic(RepairDsp& dsp)
{
    fill_from_kernels(dsp);
}

void repair_dsp_init(RepairDsp& dsp, cpu::Isa isa)
{
    repair_fill_generic(dsp);
#if defined(__x86_64__)
    if (cpu::includes(isa, cpu::Isa::avx2))
        repair_fill_avx2(dsp);
    if (cpu::includes(isa, cpu::Isa::avx512))
        repair_fill_avx512(dsp);
#elif defined(__aarch64__)
    if (cpu::includes(isa, cpu::Isa::neon))
        repair_fill_neon(dsp);
#else
    static_cast<void>(isa);
#endif
}

const RepairDsp& repair_dsp()
{
    return cpu::table_for_active_isa<RepairDsp, repair_dsp_init>();
}

}  // namespace analysis

// What the kernel check covers: every family's claims, and every check of
// tests/kernel_check/ once per instruction set the build has.
#include "analysis/areas/dsp.h"
#include "analysis/comb/dsp.h"
#include "analysis/noise/dsp.h"
#include "analysis/repair/dsp.h"
#include "image/resample/dsp.h"
#include "modules/dodavorad/dsp.h"
#include "modules/rodizirer/dsp.h"
#include "tests/support/kernel_check.h"

namespace kernel_check {

namespace {

// Adding an entry to a table without checking it in its family's
// <family>_check.cpp fails to compile.
static_assert(sizeof(resample::ResampleDsp) == 10 * sizeof(void*));
static_assert(sizeof(analysis::CombDsp) == 1 * sizeof(void*));
static_assert(sizeof(analysis::AreaDsp) == 3 * sizeof(void*));
static_assert(sizeof(analysis::NoiseDsp) == 7 * sizeof(void*));
static_assert(sizeof(analysis::RepairDsp) == 1 * sizeof(void*));
static_assert(sizeof(dodavorad::DenoiseDsp) == 2 * sizeof(void*));
static_assert(sizeof(rodizirer::DeintDsp) == 2 * sizeof(void*));

template <class Family>
class KernelClaims : public ::testing::Test {};

using Families = ::testing::Types<resample::ResampleKernels, analysis::CombKernels, analysis::AreaKernels,
                                  analysis::NoiseKernels, analysis::RepairKernels, dodavorad::DenoiseKernels,
                                  rodizirer::DeintKernels>;

TYPED_TEST_SUITE(KernelClaims, Families);

TYPED_TEST(KernelClaims, EveryIsaWritesWhatItLists)
{
    claims_hold<TypeParam>();
}

std::string isa_test_name(const ::testing::TestParamInfo<cpu::Isa>& info)
{
    return cpu::isa_name(info.param);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Isas, KernelCheck, ::testing::ValuesIn(cpu::built_isas().begin(), cpu::built_isas().end()),
                         isa_test_name);

}  // namespace kernel_check

// The resampling kernels built with AVX2: the same integer rules, compiled
// with this file's instruction-set flags so the row loops vectorise wider,
// and the plain vertical steps written by hand.
#include <immintrin.h>

#include "image/resample/kernels.h"

namespace resample {

namespace {

using Vec = __m256i;
constexpr int kColumns = 32;

Vec load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
}

void store(std::uint8_t* p, Vec v)
{
    _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v);
}

// guard(n, c) - c: n - c where |n - c| < 64, else 0.
Vec guarded_step(Vec n, Vec c)
{
    const Vec d = _mm256_sub_epi16(n, c);
    return _mm256_and_si256(d, _mm256_cmpgt_epi16(_mm256_set1_epi16(64), _mm256_abs_epi16(d)));
}

// x / 2^Shift truncated toward zero, as tdiv: negative values get 2^Shift - 1
// added before the arithmetic shift.
template <int Shift>
Vec divide(Vec x)
{
    const Vec bias = _mm256_and_si256(_mm256_srai_epi16(x, 15), _mm256_set1_epi16((1 << Shift) - 1));
    return _mm256_srai_epi16(_mm256_add_epi16(x, bias), Shift);
}

// The unpacks split 32 bytes into two 16-bit halves per 128-bit lane; the
// pack puts them back in order.
struct Halves {
    Vec low;
    Vec high;
};

Halves widen(Vec v)
{
    const Vec zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(v, zero), _mm256_unpackhi_epi8(v, zero)};
}

Vec narrow(Vec low, Vec high)
{
    return _mm256_packus_epi16(low, high);
}

// The interlaced step of one field in 16-bit lanes: the step d from the
// centre's two neighbours (towards `to` minus towards `from`), the near row
// x + d and the far row x - 3d.
struct FieldRows {
    Vec near;
    Vec far;
};

FieldRows field_step(Vec centre, Vec to, Vec from)
{
    const Vec d = divide<4>(
        _mm256_add_epi16(_mm256_sub_epi16(guarded_step(to, centre), guarded_step(from, centre)), _mm256_set1_epi16(8)));
    const Vec triple = _mm256_add_epi16(d, _mm256_add_epi16(d, d));
    return {_mm256_add_epi16(centre, d), _mm256_sub_epi16(centre, triple)};
}

// The vertical steps of chunks whose centres need no split rules (see
// PortableSteps), 32 columns at a time in 16-bit lanes. The AVX-512 level
// runs them too: its compiled loops are no faster.
struct Avx2Steps {
    static void progressive_plain(ConstRow prev, ConstRow cur, ConstRow next, int n, Row out0, Row out1);
    static void interlaced_plain(ConstRow tp, ConstRow tc, ConstRow tn, ConstRow bp, ConstRow bc, ConstRow bn, int n,
                                 Row r0, Row r1, Row r2, Row r3);
};

void Avx2Steps::progressive_plain(ConstRow prev, ConstRow cur, ConstRow next, int n, Row out0, Row out1)
{
    int x = 0;
    for (; x + kColumns <= n; x += kColumns) {
        const Halves c = widen(load(cur + x));
        const Halves p = widen(load(prev + x));
        const Halves q = widen(load(next + x));
        const auto step = [](Vec centre, Vec before, Vec after) {
            return divide<3>(_mm256_add_epi16(
                _mm256_sub_epi16(guarded_step(before, centre), guarded_step(after, centre)), _mm256_set1_epi16(4)));
        };
        const Vec d_low = step(c.low, p.low, q.low);
        const Vec d_high = step(c.high, p.high, q.high);
        store(out0 + x, narrow(_mm256_add_epi16(c.low, d_low), _mm256_add_epi16(c.high, d_high)));
        store(out1 + x, narrow(_mm256_sub_epi16(c.low, d_low), _mm256_sub_epi16(c.high, d_high)));
    }
    if (x < n)
        PortableSteps::progressive_plain(prev + x, cur + x, next + x, n - x, out0 + x, out1 + x);
}

void Avx2Steps::interlaced_plain(ConstRow tp, ConstRow tc, ConstRow tn, ConstRow bp, ConstRow bc, ConstRow bn, int n,
                                 Row r0, Row r1, Row r2, Row r3)
{
    int x = 0;
    for (; x + kColumns <= n; x += kColumns) {
        const Halves t = widen(load(tc + x));
        const Halves t_before = widen(load(tp + x));
        const Halves t_after = widen(load(tn + x));
        const Halves b = widen(load(bc + x));
        const Halves b_before = widen(load(bp + x));
        const Halves b_after = widen(load(bn + x));
        // The top field steps towards the field before, the bottom one
        // towards the field after.
        const FieldRows top_low = field_step(t.low, t_before.low, t_after.low);
        const FieldRows top_high = field_step(t.high, t_before.high, t_after.high);
        const FieldRows bottom_low = field_step(b.low, b_after.low, b_before.low);
        const FieldRows bottom_high = field_step(b.high, b_after.high, b_before.high);
        store(r0 + x, narrow(top_low.near, top_high.near));
        store(r2 + x, narrow(top_low.far, top_high.far));
        store(r3 + x, narrow(bottom_low.near, bottom_high.near));
        store(r1 + x, narrow(bottom_low.far, bottom_high.far));
    }
    if (x < n)
        PortableSteps::interlaced_plain(tp + x, tc + x, tn + x, bp + x, bc + x, bn + x, n - x, r0 + x, r1 + x,
                                        r2 + x, r3 + x);
}

}  // namespace

void ResampleKernels::Avx2::write(ResampleDsp& dsp)
{
    dsp = compiled_kernels<Avx2Steps>();
}

}  // namespace resample

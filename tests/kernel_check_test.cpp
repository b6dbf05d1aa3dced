// The kernel check: every entry of every kernel table, at every instruction
// set this build has, against the generic version of the same entry on
// random input, with widths that leave partial vectors and heights at the
// filters' minimums. Instruction sets the processor lacks are skipped by
// name.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "image/resample_dsp.h"
#include "modules/dodavorad/dsp.h"
#include "modules/dodavorad/spatial.h"
#include "modules/rodizirer/dsp.h"
#include "modules/vivezave/comb_dsp.h"
#include "analysis/repair/dsp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Adding an entry to a table without checking it here fails to compile.
static_assert(sizeof(resample::ResampleDsp) == 10 * sizeof(void*));
// count_comb_row, the entry CombCount calls, is the one pointer this size allows.
static_assert(sizeof(vivezave::CombDsp) == 1 * sizeof(void*));
// area_row, called by RepairAreaSearch, is the one pointer this size allows.
static_assert(sizeof(analysis::RepairDsp) == 1 * sizeof(void*));
// Deinterlacing calls five entries of this table: mark_pair_row, still_pair_row, interpolate_row,
// adaptive_row and any_marked.
static_assert(sizeof(rodizirer::DeintDsp) == 5 * sizeof(void*));
// The denoiser tests below call nine entries: filter_row, average_slots, brightness, bright_class,
// erode_row, erode_columns, pair_differences, row_totals and count_blocks.
static_assert(sizeof(dodavorad::DenoiseDsp) == 9 * sizeof(void*));

// Widths around every vector size (16 to 64 bytes, 8 to 32 16-bit lanes),
// the resampler's strips of 1024 and a wide row.
const std::vector<int> kWidths = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 66, 95, 127, 129, 1025, 2101};

// This fixture has one instance per instruction set from INSTANTIATE_TEST_SUITE_P. Each test fills
// a generic table as reference and one for the parameter, runs both on the same input and asserts
// equal outputs.
class KernelCheck : public ::testing::TestWithParam<cpu::Isa> {
protected:
    void SetUp() override
    {
        // Sets the processor can't run are skipped before the test body, so their kernels are
        // never called.
        if (!cpu::processor_has(GetParam()))
            GTEST_SKIP() << cpu::isa_name(GetParam()) << ": this processor lacks it";
    }

    cpu::Isa isa() const { return GetParam(); }
    // This builds the suffix for failure messages, " at " plus the set's name, so a failure names
    // the set it came from.
    std::string at() const { return std::string(" at ") + cpu::isa_name(GetParam()); }

    // Cartoon-like bytes: flat runs with small wobble and hard edges, and
    // now and then anything, so that every branch of the rules is taken.
    Bytes random_bytes(std::size_t n, int wobble = 12)
    {
        // The row starts at a random base. For each byte, pick 0 (1 in 16) moves the base
        // anywhere, pick 1 (1 in 16) writes an arbitrary byte, and the rest stay within wobble of
        // the base.
        Bytes v(n);
        int base = static_cast<int>(rng_() % 256);
        for (auto& x : v) {
            const unsigned pick = rng_() % 16;
            if (pick == 0)
                base = static_cast<int>(rng_() % 256);
            // rng_() % (2 * wobble + 1) - wobble spans -wobble to wobble: wobble 3 gives -3 to 3,
            // while wobble 255 reaches nearly any byte once clamped.
            const int value = pick == 1 ? static_cast<int>(rng_() % 256)
                                        : base + static_cast<int>(rng_() % static_cast<unsigned>(2 * wobble + 1)) - wobble;
            // Values are clamped rather than wrapped, so base 250 with wobble 12 gives values up
            // to 255, never small ones.
            x = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
        return v;
    }

    // These are raw draws from the same generator as random_bytes, so adding or reordering any
    // call changes every input after it.
    unsigned next() { return static_cast<unsigned>(rng_()); }

private:
    // The seed is fixed, and gtest makes a new fixture for each test, so each test starts from the
    // same sequence and a failure repeats on rerun.
    std::mt19937 rng_{2024};
};

// Gives " WxH" with a leading space, e.g. " 40x8", to follow a kernel name in a message.
std::string size_name(int w, int h)
{
    std::string name(" ");
    name += std::to_string(w);
    name += 'x';
    name += std::to_string(h);
    return name;
}

// ---- Chroma resampling ----

TEST_P(KernelCheck, Resampling)
{
    resample::ResampleDsp ref{};
    resample::ResampleDsp dsp{};
    resample::resample_dsp_init(ref, cpu::Isa::generic);
    resample::resample_dsp_init(dsp, isa());
    // Every width of kWidths runs with three wobbles, from near-flat rows to almost any byte.
    for (const int w : kWidths) {
        for (const int wobble : {3, 40, 255}) {
            // Rows: n samples become 2n.
            for (const int n : {w + 2, w + 3}) {
                // n is two or three past the width, so odd and even lengths both occur; the output
                // holds 2n bytes, e.g. 42 samples give 84.
                const Bytes src = random_bytes(static_cast<std::size_t>(n), wobble);
                Bytes expected(2 * static_cast<std::size_t>(n));
                Bytes got(expected.size());
                ref.upsample_row_mpeg1(src.data(), n, expected.data());
                dsp.upsample_row_mpeg1(src.data(), n, got.data());
                ASSERT_EQ(got, expected) << "upsample_row_mpeg1 n=" << n << at();
                ref.upsample_row_mpeg2(src.data(), n, expected.data());
                dsp.upsample_row_mpeg2(src.data(), n, got.data());
                ASSERT_EQ(got, expected) << "upsample_row_mpeg2 n=" << n << at();
            }
            // Columns in place: heights at the minimums and above.
            using InPlace = void (*)(std::uint8_t*, int, int);
            // Each in-place kernel is paired with its reference and the heights to try: 4, 6 and
            // 10 for the progressive upsampler, and 8, 12 and 20 for the three others.
            const struct {
                const char* name;
                InPlace ref_kernel;
                InPlace kernel;
                std::vector<int> heights;
            } in_place[] = {
                {"upsample_columns_progressive", ref.upsample_columns_progressive, dsp.upsample_columns_progressive,
                 {4, 6, 10}},
                {"upsample_columns_interlaced", ref.upsample_columns_interlaced, dsp.upsample_columns_interlaced,
                 {8, 12, 20}},
                {"columns_to_progressive", ref.columns_to_progressive, dsp.columns_to_progressive, {8, 12, 20}},
                {"columns_to_interlaced", ref.columns_to_interlaced, dsp.columns_to_interlaced, {8, 12, 20}},
            };
            for (const auto& k : in_place) {
                for (const int h : k.heights) {
                    Bytes expected = random_bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), wobble);
                    // The kernels work in place, so each runs on its own copy of the same random
                    // plane.
                    Bytes got = expected;
                    k.ref_kernel(expected.data(), w, h);
                    k.kernel(got.data(), w, h);
                    ASSERT_EQ(got, expected) << k.name << size_name(w, h) << at();
                }
            }
            // Downsamplers: even widths, heights of whole chroma rows.
            using Down = void (*)(const std::uint8_t*, int, int, std::uint8_t*);
            // Each downsampler is paired with its reference and one height, 6 for the plane ones
            // and 8 for the field ones.
            const struct {
                const char* name;
                Down ref_kernel;
                Down kernel;
                int height;
            } down[] = {
                {"downsample_plane_mpeg1", ref.downsample_plane_mpeg1, dsp.downsample_plane_mpeg1, 6},
                {"downsample_fields_mpeg1", ref.downsample_fields_mpeg1, dsp.downsample_fields_mpeg1, 8},
                {"downsample_plane_mpeg2", ref.downsample_plane_mpeg2, dsp.downsample_plane_mpeg2, 6},
                {"downsample_fields_mpeg2", ref.downsample_fields_mpeg2, dsp.downsample_fields_mpeg2, 8},
            };
            // Sources are 2w wide, so widths are even, and the output is w by height / 2. For
            // example, w = 40 with height 6 reads 80x6 and writes 40x3.
            const int even = 2 * w;
            for (const auto& k : down) {
                const Bytes src = random_bytes(static_cast<std::size_t>(even) * static_cast<std::size_t>(k.height), wobble);
                // expected starts at 0 and got at 1, so a byte the kernel leaves unwritten makes
                // the comparison fail.
                Bytes expected(static_cast<std::size_t>(w) * static_cast<std::size_t>(k.height / 2), 0);
                Bytes got(expected.size(), 1);
                k.ref_kernel(src.data(), even, k.height, expected.data());
                k.kernel(src.data(), even, k.height, got.data());
                ASSERT_EQ(got, expected) << k.name << size_name(even, k.height) << at();
            }
        }
    }
}

// ---- Comb count of the inverse telecine ----

TEST_P(KernelCheck, CombCount)
{
    vivezave::CombDsp ref{};
    vivezave::CombDsp dsp{};
    vivezave::comb_dsp_init(ref, cpu::Isa::generic);
    vivezave::comb_dsp_init(dsp, isa());
    for (const int w : kWidths) {
        // Twelve rows: four of each plane; fields far apart or close.
        for (const int wobble : {4, 60, 255}) {
            // There are twelve rows of w bytes, four per plane.
            const Bytes rows = random_bytes(static_cast<std::size_t>(w) * 12, wobble);
            vivezave::CombRows r{};
            // Plane k takes rows 4k to 4k + 3 as p0, q1, p2 and q3, so plane 2 gets rows 8, 9, 10
            // and 11.
            for (std::size_t k = 0; k < 3; ++k) {
                r.p0[k] = rows.data() + static_cast<std::size_t>(w) * (4 * k);
                r.q1[k] = rows.data() + static_cast<std::size_t>(w) * (4 * k + 1);
                r.p2[k] = rows.data() + static_cast<std::size_t>(w) * (4 * k + 2);
                r.q3[k] = rows.data() + static_cast<std::size_t>(w) * (4 * k + 3);
            }
            // Thresholds run from 0 up to 200000 and are compared through the returned value only.
            for (const int threshold : {0, 16, 96, 768, 200000}) {
                ASSERT_EQ(dsp.count_comb_row(r, w, threshold), ref.count_comb_row(r, w, threshold))
                    << "count_comb_row width " << w << " threshold " << threshold << at();
            }
        }
    }
}

// ---- Area search of the combed-area repair ----

TEST_P(KernelCheck, RepairAreaSearch)
{
    analysis::RepairDsp ref{};
    analysis::RepairDsp dsp{};
    analysis::repair_dsp_init(ref, cpu::Isa::generic);
    analysis::repair_dsp_init(dsp, isa());
    int counted = 0;
    for (const int w : kWidths) {
        const auto n = static_cast<std::size_t>(w);
        // Columns that alternate over the four rows by steps up to 80 with
        // small changes down each field, among plain cartoon columns.
        Bytes rows = random_bytes(4 * n, 20);
        // About half the columns are rewritten. Rows 0 and 2 sit near base and rows 1 and 3 near
        // base + step, each later row moved by -4 to 4. For example, base 100 with step -30 gives
        // 100, 70, about 100, about 70.
        for (std::size_t x = 0; x < n; ++x) {
            if (next() % 2 != 0)
                continue;
            const int base = static_cast<int>(next() % 256);
            // The step size is 0 to 80, with a sign drawn separately.
            const int step = static_cast<int>(next() % 81) * (next() % 2 != 0 ? 1 : -1);
            const int values[4] = {base, base + step, base + static_cast<int>(next() % 9) - 4,
                                   base + step + static_cast<int>(next() % 9) - 4};
            // Values are clamped, so base 250 with step 80 stores 255.
            for (std::size_t r = 0; r < 4; ++r)
                rows[r * n + x] = static_cast<std::uint8_t>(std::clamp(values[r], 0, 255));
        }
        const analysis::AreaRows r{rows.data(), rows.data() + n, rows.data() + 2 * n, rows.data() + 3 * n};
        // The steps include -1 and 300, which lie outside the byte range.
        for (const int step : {-1, 0, 12, 40, 255, 300}) {
            Bytes history(n);
            for (auto& h : history)
                h = static_cast<std::uint8_t>(next() % 4);
            // There is one count per 16 columns, rounded up, so width 17 needs 2; starting values
            // are 0 to 7.
            Bytes counts((n + 15) / 16);
            for (auto& c : counts)
                c = static_cast<std::uint8_t>(next() % 8);
            // area_row updates history and counts in place, so the kernel gets copies of the
            // reference's starting state, and both arrays are compared afterwards.
            Bytes history_got = history;
            Bytes counts_got = counts;
            const int expected = ref.area_row(r, w, step, history.data(), counts.data());
            const int got = dsp.area_row(r, w, step, history_got.data(), counts_got.data());
            ASSERT_EQ(got, expected) << "area_row width " << w << " step " << step << at();
            ASSERT_EQ(history_got, history) << "area_row history width " << w << " step " << step << at();
            ASSERT_EQ(counts_got, counts) << "area_row counts width " << w << " step " << step << at();
            // The reference's results are summed for the check at the end.
            counted += expected;
        }
    }
    // A zero total means area_row never reported anything, so matching results would not show the
    // search at work.
    EXPECT_GT(counted, 0) << "the rows never alternated: the check proves nothing";
}

// ---- Deinterlacer ----

TEST_P(KernelCheck, Deinterlacing)
{
    rodizirer::DeintDsp ref{};
    rodizirer::DeintDsp dsp{};
    rodizirer::deint_dsp_init(ref, cpu::Isa::generic);
    rodizirer::deint_dsp_init(dsp, isa());
    for (const int w : kWidths) {
        const auto n = static_cast<std::size_t>(w);
        for (const int wobble : {4, 60, 255}) {
            // Nine lines of three planes (line x 3 + frame).
            std::vector<Bytes> planes;
            for (int i = 0; i < 27; ++i)
                planes.push_back(random_bytes(n, wobble));
            rodizirer::PlaneRows lines[9];
            for (int i = 0; i < 9; ++i)
                for (int p = 0; p < 3; ++p)
                    lines[i].p[p] = planes[static_cast<std::size_t>(3 * i + p)].data();

            // Marking, with both product floors.
            for (const int threshold : {0, 16, 96, 768}) {
                // Each threshold runs with floors -4 and 0.
                for (const int floor : {-4, 0}) {
                    // The six output rows are prefilled with 7 for the reference and 9 for the
                    // kernel, so unwritten bytes differ.
                    std::vector<Bytes> expected(6, Bytes(n, 7));
                    std::vector<Bytes> got(6, Bytes(n, 9));
                    const int expected_count =
                        ref.mark_pair_row(lines[0], lines[1], lines[2], w, threshold, floor, expected[0].data(),
                                          expected[1].data(), expected[2].data(), expected[3].data(),
                                          expected[4].data(), expected[5].data());
                    const int count = dsp.mark_pair_row(lines[0], lines[1], lines[2], w, threshold, floor,
                                                        got[0].data(), got[1].data(), got[2].data(), got[3].data(),
                                                        got[4].data(), got[5].data());
                    ASSERT_EQ(count, expected_count) << "mark_pair_row width " << w << at();
                    ASSERT_EQ(got, expected) << "mark_pair_row width " << w << at();
                }
            }

            // Motion test on marks set here and there.
            for (const int motion : {0, 1, 4, 50, 10000}) {
                std::vector<Bytes> expected(6);
                // These are six mark rows: about a third of the bytes are 0, and the rest are 255
                // in rows 0 and 3 and 128 in the others.
                for (std::size_t r = 0; r < 6; ++r) {
                    expected[r].resize(n);
                    for (auto& v : expected[r])
                        v = next() % 3 == 0 ? 0 : (r % 3 == 0 ? 255 : 128);
                }
                // still_pair_row edits the marks in place, so the kernel gets a copy; the removed
                // count and all six rows are compared.
                std::vector<Bytes> got = expected;
                const int expected_removed =
                    ref.still_pair_row(lines, w, motion, expected[0].data(), expected[1].data(), expected[2].data(),
                                       expected[3].data(), expected[4].data(), expected[5].data());
                const int removed = dsp.still_pair_row(lines, w, motion, got[0].data(), got[1].data(), got[2].data(),
                                                       got[3].data(), got[4].data(), got[5].data());
                ASSERT_EQ(removed, expected_removed) << "still_pair_row width " << w << at();
                ASSERT_EQ(got, expected) << "still_pair_row width " << w << at();
            }

            // Interpolation of marked pixels.
            Bytes marks(n);
            // About half the marks are 255 and half are 0.
            for (auto& v : marks)
                v = next() % 2 == 0 ? 0 : 255;
            Bytes expected = marks;
            Bytes got = marks;
            ref.interpolate_row(expected.data(), planes[0].data(), planes[1].data(), planes[2].data(), w);
            dsp.interpolate_row(got.data(), planes[0].data(), planes[1].data(), planes[2].data(), w);
            ASSERT_EQ(got, expected) << "interpolate_row width " << w << at();

            // The motion-adaptive rebuild: the kept field of the frames
            // around equal to this one's but for a few bytes (or wholly),
            // so that held pixels, held spans and moving ones all occur.
            for (const int changes : {0, 1, 8, w}) {
                // There are 0, 1, 8 or w random byte writes; w draws can hit the same byte twice,
                // and a draw can write the value already there.
                Bytes kept_above = planes[3];
                Bytes kept_below = planes[4];
                // around is above, below, above, below, so prev and next start equal to the
                // current kept rows cur[1] and cur[2].
                std::vector<Bytes> around(4, kept_above);
                around[1] = kept_below;
                around[3] = kept_below;
                for (int c = 0; c < changes; ++c)
                    around[next() % 4][next() % n] = static_cast<std::uint8_t>(next());
                // Bit 0 of real sets have_prev and bit 1 have_next, so all four cases run: no
                // neighbours, either one or both.
                for (const int real : {0, 1, 2, 3}) {
                    rodizirer::AdaptiveRows rows{};
                    rows.cur[0] = planes[5].data();
                    rows.cur[1] = kept_above.data();
                    rows.cur[2] = kept_below.data();
                    rows.cur[3] = planes[6].data();
                    rows.prev[0] = around[0].data();
                    rows.prev[1] = around[1].data();
                    rows.next[0] = around[2].data();
                    rows.next[1] = around[3].data();
                    // before takes planes 7 to 11 and after takes planes 12 to 16.
                    for (std::size_t i = 0; i < 5; ++i) {
                        rows.before[i] = planes[7 + i].data();
                        rows.after[i] = planes[12 + i].data();
                    }
                    rows.have_prev = (real & 1) != 0;
                    rows.have_next = (real & 2) != 0;
                    // want starts at 1 and have at 2, so an unwritten byte makes them differ.
                    Bytes want(n, 1);
                    Bytes have(n, 2);
                    ref.adaptive_row(want.data(), rows, w);
                    dsp.adaptive_row(have.data(), rows, w);
                    ASSERT_EQ(have, want) << "adaptive_row width " << w << " changes " << changes << at();
                }
            }
        }
        // One mark anywhere, or none.
        for (std::size_t at_x = 0; at_x <= n; ++at_x) {
            // at_x runs to n inclusive; at n the row stays all zero, which is the no-mark case.
            Bytes row(n, 0);
            if (at_x < n)
                row[at_x] = 1;
            ASSERT_EQ(dsp.any_marked(row.data(), w), ref.any_marked(row.data(), w))
                << "any_marked width " << w << " mark " << at_x << at();
        }
    }
}

// ---- Denoiser ----

TEST_P(KernelCheck, DenoiseSpatialRows)
{
    dodavorad::DenoiseDsp ref{};
    dodavorad::DenoiseDsp dsp{};
    dodavorad::denoise_dsp_init(ref, cpu::Isa::generic);
    dodavorad::denoise_dsp_init(dsp, isa());
    // Levels at the limits of each sum width of the byte-lane kernels, and
    // beyond 255.
    const int levels[] = {0, 1, 3, 9, 14, 15, 31, 32, 40, 127, 128, 200, 254, 255, 300};
    // The levels run across every width and four wobbles, with the rows drawn once per wobble.
    for (const int w : kWidths) {
        const auto n = static_cast<std::size_t>(w);
        for (const int wobble : {3, 12, 40, 255}) {
            const Bytes above = random_bytes(n, wobble);
            const Bytes row = random_bytes(n, wobble);
            const Bytes below = random_bytes(n, wobble);
            for (const int level : levels) {
                // Interior rows, and rows at the top, the bottom or both.
                for (const int missing : {0, 1, 2, 3}) {
                    // Bit 0 of missing passes null for the row above and bit 1 null for the row
                    // below: 1 is a top row, 2 a bottom row, and 3 both.
                    const std::uint8_t* up = (missing & 1) != 0 ? nullptr : above.data();
                    const std::uint8_t* down = (missing & 2) != 0 ? nullptr : below.data();
                    // The rows are prefilled with 0 and 1, so a byte left unwritten fails the row
                    // comparison.
                    Bytes expected(n, 0);
                    Bytes got(n, 1);
                    const std::int64_t expected_changes = ref.filter_row(up, row.data(), down, w, level, expected.data());
                    const std::int64_t changes = dsp.filter_row(up, row.data(), down, w, level, got.data());
                    const std::string where = "filter_row width " + std::to_string(w) + " level " +
                                              std::to_string(level) + " wobble " + std::to_string(wobble) +
                                              " missing rows " + std::to_string(missing) + at();
                    // The returned change count is compared before the rows.
                    ASSERT_EQ(changes, expected_changes) << where;
                    ASSERT_EQ(got, expected) << where;
                }
            }
        }
    }
}

TEST_P(KernelCheck, DenoiseTemporalAverage)
{
    dodavorad::DenoiseDsp ref{};
    dodavorad::DenoiseDsp dsp{};
    dodavorad::denoise_dsp_init(ref, cpu::Isa::generic);
    dodavorad::denoise_dsp_init(dsp, isa());
    // These are levels for Y, Cb and Cr, with zeros, uneven planes, and 300 and 1000, beyond a
    // byte.
    const std::vector<dodavorad::PlaneLevels> level_sets = {
        {0, 0, 0}, {9, 3, 3}, {4, 0, 7}, {255, 255, 255}, {300, 1, 1000}, {20, 20, 20}};
    // Pixel counts of 1 and 1100, and counts just under, at and over 16, 64 and 512, so tails of
    // each length follow whole chunks.
    for (const int count : {1, 15, 16, 17, 33, 64, 65, 511, 512, 513, 1100}) {
        const auto n = static_cast<std::size_t>(count);
        for (int slots = 1; slots <= dodavorad::kMaxBlockSlots; ++slots) {
            std::vector<Bytes> data;
            dodavorad::SlotPlanes planes{};
            // Each slot gets three fresh planes. The pointers in planes stay valid as data grows,
            // because moving a std::vector keeps its buffer.
            for (int k = 0; k < slots; ++k)
                for (int p = 0; p < 3; ++p) {
                    data.push_back(random_bytes(n, 8));
                    planes.planes[p][k] = data.back().data();
                }
            // Every slot is the centre in turn, the first and last included.
            for (int centre = 0; centre < slots; ++centre) {
                for (const auto& l : level_sets) {
                    // The three output planes sit back to back, Y at 0, Cb at n and Cr at 2n, and
                    // are prefilled with 0 and 1 so unwritten bytes differ.
                    Bytes expected(3 * n, 0);
                    Bytes got(3 * n, 1);
                    ref.average_slots(planes, slots, centre, l, count, expected.data(), expected.data() + n,
                                      expected.data() + 2 * n);
                    dsp.average_slots(planes, slots, centre, l, count, got.data(), got.data() + n, got.data() + 2 * n);
                    ASSERT_EQ(got, expected) << "average_slots " << count << " pixels, " << slots << " slots, centre "
                                             << centre << ", levels " << l.y << "/" << l.cb << "/" << l.cr << at();
                }
            }
        }
    }
}

TEST_P(KernelCheck, DenoiseLevelDetection)
{
    dodavorad::DenoiseDsp ref{};
    dodavorad::DenoiseDsp dsp{};
    dodavorad::denoise_dsp_init(ref, cpu::Isa::generic);
    dodavorad::denoise_dsp_init(dsp, isa());
    for (const int w : kWidths) {
        const auto n = static_cast<std::size_t>(w);
        for (const int wobble : {3, 40, 255}) {
            const Bytes y = random_bytes(n, wobble);
            const Bytes cb = random_bytes(n, wobble);
            const Bytes cr = random_bytes(n, wobble);
            Bytes expected(n, 0);
            Bytes got(n, 1);
            // Brightness is computed from the three planes of the same width, with prefills of 0
            // and 1 on the outputs.
            ref.brightness(y.data(), cb.data(), cr.data(), n, expected.data());
            dsp.brightness(y.data(), cb.data(), cr.data(), n, got.data());
            ASSERT_EQ(got, expected) << "brightness width " << w << at();

            // Thresholds from 0 to 127 are applied over the same luma row.
            for (const int threshold : {0, 1, 50, 127}) {
                Bytes class_expected(n, 3);
                Bytes class_got(n, 4);
                ref.bright_class(y.data(), n, threshold, class_expected.data());
                dsp.bright_class(y.data(), n, threshold, class_got.data());
                ASSERT_EQ(class_got, class_expected) << "bright_class width " << w << at();
            }

            // This 0/1 mask has about a quarter zeros and is shared by both erosions,
            // pair_differences and row_totals.
            Bytes mask(n);
            for (auto& v : mask)
                v = next() % 4 == 0 ? 0 : 1;
            Bytes eroded_expected(n, 5);
            Bytes eroded_got(n, 6);
            ref.erode_row(eroded_expected.data(), mask.data(), w);
            dsp.erode_row(eroded_got.data(), mask.data(), w);
            ASSERT_EQ(eroded_got, eroded_expected) << "erode_row width " << w << at();

            // erode_columns updates three rows in place. above starts as the mask, while row and
            // previous are 0/1 rows with about a third zeros. Each side gets copies, and all three
            // rows are compared.
            Bytes above_expected = mask;
            Bytes row_expected(n);
            for (auto& v : row_expected)
                v = next() % 3 == 0 ? 0 : 1;
            Bytes previous_expected(n);
            for (auto& v : previous_expected)
                v = next() % 3 == 0 ? 0 : 1;
            Bytes above_got = above_expected;
            Bytes row_got = row_expected;
            Bytes previous_got = previous_expected;
            ref.erode_columns(above_expected.data(), row_expected.data(), previous_expected.data(), w);
            dsp.erode_columns(above_got.data(), row_got.data(), previous_got.data(), w);
            ASSERT_EQ(above_got, above_expected) << "erode_columns width " << w << at();
            ASSERT_EQ(row_got, row_expected) << "erode_columns width " << w << at();
            ASSERT_EQ(previous_got, previous_expected) << "erode_columns width " << w << at();

            // pair_differences runs only at widths of three or more, and both outputs start at 0.
            if (w >= 3) {
                Bytes pairs_expected(n, 0);
                Bytes pairs_got(n, 0);
                ref.pair_differences(y.data(), mask.data(), w, pairs_expected.data());
                dsp.pair_differences(y.data(), mask.data(), w, pairs_got.data());
                ASSERT_EQ(pairs_got, pairs_expected) << "pair_differences width " << w << at();
            }

            // Both fields of the totals, masked and luma, are compared.
            const dodavorad::RowTotals t_expected = ref.row_totals(mask.data(), y.data(), w);
            const dodavorad::RowTotals t_got = dsp.row_totals(mask.data(), y.data(), w);
            ASSERT_EQ(t_got.masked, t_expected.masked) << "row_totals width " << w << at();
            ASSERT_EQ(t_got.luma, t_expected.luma) << "row_totals width " << w << at();
        }
    }
    // Counting: up to the most blocks the byte lanes hold, onto lanes that
    // already hold counts.
    const dodavorad::Thresholds thresholds = {0, 1, 2, 3, 5, 8, 13, 19, 20, 21, 100, 127, 128, 200, 254, 255};
    // Block counts run up to 255, the largest count a byte lane holds.
    for (const std::size_t blocks : {std::size_t{1}, std::size_t{3}, std::size_t{100}, std::size_t{255}}) {
        const Bytes values = random_bytes(blocks * dodavorad::kCountLanes, 30);
        for (int groups = 1; groups <= dodavorad::kThresholdGroups; ++groups) {
            // Every lane starts with 1 in its first entry, so the check covers counting onto lanes
            // that already hold values.
            dodavorad::CountLanes expected{};
            for (auto& lane : expected)
                lane[0] = 1;
            dodavorad::CountLanes got = expected;
            ref.count_blocks(values.data(), blocks, thresholds, groups, expected);
            dsp.count_blocks(values.data(), blocks, thresholds, groups, got);
            ASSERT_EQ(got, expected) << "count_blocks " << blocks << " blocks, " << groups << " groups" << at();
        }
    }
}

// Test names end in the instruction set's name.
std::string isa_test_name(const ::testing::TestParamInfo<cpu::Isa>& info)
{
    return cpu::isa_name(info.param);
}

// Each test gets one instance per instruction set the build has, and SetUp skips those the
// processor lacks.
INSTANTIATE_TEST_SUITE_P(Isas, KernelCheck,
                         ::testing::ValuesIn(cpu::built_isas().begin(), cpu::built_isas().end()),
                         isa_test_name);

}  // namespace

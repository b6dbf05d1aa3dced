// Export module "probe": reads the whole stream and tells what the clip is
// (progressive, 3:2 telecined, interlaced or mixed; its field order; its
// noise level) and which filters restore it, as NAME=value lines on
// standard output at the end, like null.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "analysis/comb/weave.h"
#include "analysis/noise/estimate.h"
#include "analysis/noise/levels.h"
#include "analysis/noise/tuning.h"
#include "core/registry.h"
#include "modules/common.h"
#include "modules/probe/register.h"
#include "modules/probe/verdict.h"

namespace {

constexpr const char* kName = "probe";

// The comb measure's noise threshold, vivezave's default.
constexpr int kCombNoise = 48;
// The noise level is detected on one frame in this many.
constexpr int kNoiseEvery = 8;
constexpr int kLevels = 256;
// The temporal depth the suggested tuned denoiser buffers.
constexpr int kTunedDepth = 3;

// Per-frame values counted, for their median over the clip.
struct Tally {
    std::int64_t counts[kLevels];
    void add(int v) { counts[v < 0 ? 0 : (v < kLevels ? v : kLevels - 1)] += 1; }
    int median() const;
};

int Tally::median() const
{
    std::int64_t total = 0;
    for (const std::int64_t n : counts)
        total += n;
    std::int64_t seen = 0;
    for (int v = 0; v < kLevels; ++v) {
        seen += counts[v];
        if (2 * seen >= total && total > 0)
            return v;
    }
    return 0;
}

struct ProbeState {
    Image444 previous;  // the frame before, for the weaves across frames
    int has_previous;
    int step;  // rows per sampled group of four
    int min_comb;
    probe::ClipStats stats;
    Tally noise_samples;  // detected luma levels
    std::uint8_t* mask;
    std::uint8_t* scratch;
    analysis::LevelHints hints;
    // What the tuned denoiser would measure and choose, frame by frame.
    analysis::NoiseMeter meter;
    analysis::Tuner tuner;
    Tally sigma;  // sixteenths of the luma noise's standard deviation
    Tally tuned_level;
    Tally tuned_level_c;
    Tally tuned_depth;
};

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Tell what the clip is and which filters restore it",
                "Reads the whole stream and prints, like null, NAME=value lines:\n"
                "WIDTH, HEIGHT, FPS, FPS_DIV, FRAMES as null does;\n"
                "SCAN: progressive, telecined (3:2), interlaced or mixed, decided\n"
                "    from the frames that move (a still clip is progressive);\n"
                "FIELD_ORDER: tff or bff for telecined and interlaced clips, else none;\n"
                "NOISE: the luma noise level dodavorad detects, the median over the clip;\n"
                "SIGMA: the standard deviation of the luma noise as dodavorad's tune\n"
                "    mode measures it, the median over the clip (0.00: clean);\n"
                "TUNED: the median settings that mode chooses with depth=3\n"
                "    (level, level_c, and the temporal depth it takes in);\n"
                "MOVING: frames that differ from the frame before;\n"
                "REPAIRABLE: per mille of the moving frames combed in themselves\n"
                "    that a neighbour's field repairs (3:2 telecine: about 400);\n"
                "INTERLACED: per mille of the moving frames combed like interlaced\n"
                "    video (interlaced: nearly 1000; telecine: about 200);\n"
                "SUGGEST: the filters that restore the clip (empty: none needed);\n"
                "    noisy clips get dodavorad in its tune mode.",
                nullptr);
}

ProbeState& state_of(Module* m)
{
    return *static_cast<ProbeState*>(m->priv);
}

// Rows y ... y+3 of every group of `step` rows are measured (and kept of the
// previous frame): 4 (every row) below 480 lines, 8 from there, where half
// the rows still give plenty of samples. Each count looks at every other
// row group, half the work of vivezave's measure, with the same
// proportions between the counts the verdict reads.
int sample_step(int height)
{
    return height < 480 ? 4 : 8;
}

// Copies the sampled rows of every plane.
void keep_sampled_rows(Image444& previous, const Image444& image, int step)
{
    const auto w = static_cast<std::size_t>(image.width);
    for (auto [to, from] :
         {std::pair{previous.y, image.y}, std::pair{previous.cb, image.cb}, std::pair{previous.cr, image.cr}}) {
        for (int y = 0; y < image.height; y += step) {
            const int rows = image.height - y < 4 ? image.height - y : 4;
            std::memcpy(to + static_cast<std::size_t>(y) * w, from + static_cast<std::size_t>(y) * w,
                        static_cast<std::size_t>(rows) * w);
        }
    }
    previous.interlaced = image.interlaced;
}

int process_image(Module* m, Image444* image)
{
    ProbeState& s = state_of(m);
    if (s.has_previous != 0) {
        const std::int64_t self = analysis::weave_comb(*image, *image, kCombNoise, s.step);
        const std::int64_t top_over_previous = analysis::weave_comb(*image, s.previous, kCombNoise, s.step);
        const std::int64_t previous_over_bottom = analysis::weave_comb(s.previous, *image, kCombNoise, s.step);
        probe::add_frame(s.stats, s.min_comb, self, top_over_previous, previous_over_bottom);
    }
    if ((m->frame_count - 1) % kNoiseEvery == 0) {
        analysis::PlaneLevels levels = {-1, 0, 0};  // luma only
        analysis::detect_levels(levels, *image, s.mask, s.scratch, s.hints);
        s.noise_samples.add(levels.y);
    }
    const analysis::FrameNoise noise = s.meter.measure(image->y, image->cb, image->cr);
    const analysis::TunedSettings tuned = s.tuner.next(noise, kTunedDepth);
    s.sigma.add(noise.y.sigma);
    s.tuned_level.add(tuned.levels.y);
    s.tuned_level_c.add(std::max(tuned.levels.cb, tuned.levels.cr));
    s.tuned_depth.add(tuned.reach);
    keep_sampled_rows(s.previous, *image, s.step);
    s.has_previous = 1;
    return 1;
}

std::int64_t per_mille(std::int64_t part, std::int64_t whole)
{
    return whole == 0 ? 0 : part * 1000 / whole;
}

// The filters that restore a clip of this kind.
void suggestion(const probe::Verdict& v, bool noisy, char* out, std::size_t size)
{
    const char* field_order = v.order == probe::FieldOrder::bff ? ":field_order=1" : "";
    const char* structure = "";
    char ivtc[64];
    std::snprintf(ivtc, sizeof ivtc, "-f vivezave%s", field_order);
    char both[96];
    std::snprintf(both, sizeof both, "%s -f rodizirer", ivtc);
    // Truly interlaced video gets every field rebuilt (mode 4, the field
    // first in time kept); after inverse telecine only the combed moving
    // areas left are repaired, the film frames stay whole.
    const char* deinterlace =
        v.order == probe::FieldOrder::bff ? "-f rodizirer:mode=4,field_order=1" : "-f rodizirer:mode=4";
    switch (v.scan) {
    case probe::Scan::telecined: structure = ivtc; break;
    case probe::Scan::interlaced: structure = deinterlace; break;
    case probe::Scan::mixed: structure = both; break;
    case probe::Scan::progressive: break;
    }
    char denoise[64] = "";
    if (noisy)
        std::snprintf(denoise, sizeof denoise, "-f dodavorad:tune,depth=%d", kTunedDepth);
    std::snprintf(out, size, "%s%s%s", structure, structure[0] != '\0' && denoise[0] != '\0' ? " " : "", denoise);
}

bool write_report(const Module* m, const ProbeState& s)
{
    const probe::Verdict verdict = probe::classify(s.stats);
    const int noise = s.noise_samples.median();
    const int sigma = s.sigma.median();
    const int level = s.tuned_level.median();
    char suggest[192];
    suggestion(verdict, level > 0, suggest, sizeof suggest);
    char report[1024];
    std::snprintf(report, sizeof report,
                  "WIDTH=%d\nHEIGHT=%d\nFPS=%d\nFPS_DIV=%d\nFRAMES=%d\nSCAN=%s\nFIELD_ORDER=%s\nNOISE=%d\n"
                  "SIGMA=%d.%02d\nTUNED=level=%d,level_c=%d,depth=%d\n"
                  "MOVING=%lld\nREPAIRABLE=%lld\nINTERLACED=%lld\nSUGGEST=%s\n",
                  m->width, m->height, m->fps, m->fps_div, m->frame_count, probe::scan_name(verdict.scan),
                  probe::order_name(verdict.order), noise, sigma / analysis::kSigmaUnit,
                  sigma % analysis::kSigmaUnit * 100 / analysis::kSigmaUnit, level, s.tuned_level_c.median(),
                  s.tuned_depth.median(), static_cast<long long>(s.stats.moving()),
                  static_cast<long long>(per_mille(s.stats.repairable, s.stats.moving())),
                  static_cast<long long>(per_mille(s.stats.interlaced, s.stats.moving())), suggest);
    const int length = static_cast<int>(std::strlen(report));
    errno = 0;
    if (m->host.write_output(report, length) == length)
        return true;
    m->host.log_error("[%s] Error: Can't write the report: %s!\n", kName, std::strerror(errno != 0 ? errno : EIO));
    return false;
}

int close(Module* m)
{
    const bool written = write_report(m, state_of(m));
    modules::release_private_block(m);
    return written ? 1 : 0;
}

int init(Module* m)
{
    if (m->host.dulm_parse_args(nullptr, m->args, nullptr, kName) == 0)
        return 0;
    if (m->width < 1 || m->height < 1) {
        m->host.log_error("[%s] Error: Incorrect frame size: %d x %d !\n", kName, m->width, m->height);
        return 0;
    }
    Image444 sizing{};
    m->host.image444_init(&sizing, m->width, m->height, nullptr);
    const auto pixels = static_cast<std::size_t>(m->width) * static_cast<std::size_t>(m->height);
    const std::size_t meter_bytes = analysis::NoiseMeter::bytes(m->width, m->height);
    const std::size_t bytes = sizeof(ProbeState) + meter_bytes + static_cast<std::size_t>(sizing.total_size) +
                              pixels + analysis::detection_scratch_bytes(m->width);
    auto* block = static_cast<std::uint8_t*>(m->host.host_alloc(bytes, kName));
    auto* s = reinterpret_cast<ProbeState*>(block);
    *s = ProbeState{};
    std::uint8_t* p = block + sizeof(ProbeState);
    // The meter's word sums first, where the block is aligned for them.
    s->meter.lay_out(p, m->width, m->height);
    p += meter_bytes;
    p = m->host.image444_init(&s->previous, m->width, m->height, p);
    s->mask = p;
    s->scratch = p + pixels;
    s->step = sample_step(m->height);
    s->min_comb = probe::min_comb_pixels(m->width, m->height * 4 / s->step);

    m->priv = s;
    m->process_image = process_image;
    m->close = close;
    return 1;
}

}  // namespace

void register_probe_export()
{
    reg_module(&export_registry, kName, init, help);
}

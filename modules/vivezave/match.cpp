#include "modules/vivezave/match.h"

#include <array>
#include <cstring>
#include <new>

#include "modules/common.h"
#include "modules/vivezave/post.h"
#include "modules/vivezave/weave.h"

namespace vivezave {

namespace {

// The field pairs a frame can be rebuilt from: its own, or one of its
// fields with the other field of the next frame.
enum class Match { own, top_with_next, bottom_with_next };

struct MatchState {
    std::array<Image444, 2> held;  // the frame being decided and the one after it
    int count;                     // frames held (0 ... 2), the oldest in held[first]
    int first;
    Match settled;                 // the match of the last frame that had a clear one
    Image444 woven;                // the frame rebuilt from two frames
    PostRepair post;
    int warned;
    int debug;
    int emitted;  // frames passed downstream since the start or the last end of input
    Module* module;
};

MatchState& state_of(Module* m)
{
    return *static_cast<MatchState*>(m->priv);
}

void weave_rows(Image444& out, const Image444& top, const Image444& bottom)
{
    const auto w = static_cast<std::size_t>(out.width);
    const std::array<std::uint8_t*, 3> dst = {out.y, out.cb, out.cr};
    const std::array<const std::uint8_t*, 3> t = {top.y, top.cb, top.cr};
    const std::array<const std::uint8_t*, 3> b = {bottom.y, bottom.cb, bottom.cr};
    for (std::size_t k = 0; k < 3; ++k) {
        for (int y = 0; y < out.height; ++y) {
            const auto offset = static_cast<std::size_t>(y) * w;
            std::memcpy(dst[k] + offset, (y % 2 == 0 ? t[k] : b[k]) + offset, w);
        }
    }
    out.interlaced = top.interlaced;
}

// How the frame's field pairs fit (weave_error: own, top with next, bottom
// with next) and the match chosen.
struct Decision {
    Match match;
    std::array<std::int64_t, 3> error;
};

// The match of `cur` with `next` (null at the end of input): the field pair
// that fits best; on equal fits the one that settled last, then its own.
Decision choose(const MatchState& s, const Image444& cur, const Image444* next)
{
    if (next == nullptr)
        return {Match::own, {}};
    const std::array<std::int64_t, 3> error = {weave_error(cur, cur), weave_error(cur, *next),
                                               weave_error(*next, cur)};
    std::int64_t best = error[0];
    for (std::int64_t e : error)
        best = e < best ? e : best;
    if (error[static_cast<std::size_t>(s.settled)] == best)
        return {s.settled, error};
    for (std::size_t k = 0; k < 3; ++k) {
        if (error[k] == best)
            return {static_cast<Match>(k), error};
    }
    return {Match::own, error};
}

const char* match_name(Match match)
{
    switch (match) {
    case Match::own: return "own";
    case Match::top_with_next: return "top+next";
    case Match::bottom_with_next: return "bottom+next";
    }
    return "own";
}

int emit(Module* m, MatchState& s, Image444& cur, const Image444* next)
{
    const Decision decision = choose(s, cur, next);
    Image444* frame = &cur;
    if (decision.match == Match::top_with_next) {
        weave_rows(s.woven, cur, *next);
        frame = &s.woven;
    } else if (decision.match == Match::bottom_with_next) {
        weave_rows(s.woven, *next, cur);
        frame = &s.woven;
    }
    if (next != nullptr)
        s.settled = decision.match;
    Image444* out = post_repair(s.post, *frame);
    if (s.debug != 0) {
        if (next != nullptr)
            m->host.log_message("[%s] %06d: own=%lld top+next=%lld bottom+next=%lld -> %s%s\n", kName, s.emitted,
                                static_cast<long long>(decision.error[0]), static_cast<long long>(decision.error[1]),
                                static_cast<long long>(decision.error[2]), match_name(decision.match),
                                out != frame ? ", repaired" : "");
        else
            m->host.log_message("[%s] %06d: last frame -> own%s\n", kName, s.emitted,
                                out != frame ? ", repaired" : "");
    }
    s.emitted += 1;
    return m->out_image(m, out);
}

int process_image(Module* m, Image444* image)
{
    MatchState& s = state_of(m);
    warn_if_progressive(m, *image, s.warned);
    const int slot = (s.first + s.count) % 2;
    m->host.image_copy(&s.held[static_cast<std::size_t>(slot)], image);
    s.count += 1;
    if (s.count < 2)
        return 1;
    Image444& cur = s.held[static_cast<std::size_t>(s.first)];
    const Image444& next = s.held[static_cast<std::size_t>(1 - s.first)];
    const int result = emit(m, s, cur, &next);
    s.first = 1 - s.first;
    s.count = 1;
    return result;
}

int finish(Module* m, Image444*)
{
    MatchState& s = state_of(m);
    int result = 1;
    if (s.count > 0)
        result = emit(m, s, s.held[static_cast<std::size_t>(s.first)], nullptr);
    s.count = 0;
    s.first = 0;
    s.settled = Match::own;
    s.emitted = 0;
    return result;
}

}  // namespace

int init_matching(Module* m, const Settings& settings)
{
    Image444 sizing{};
    m->host.image444_init(&sizing, m->width, m->height, nullptr);
    const auto frame = static_cast<std::size_t>(sizing.total_size);
    const std::size_t post_bytes = post_repair_bytes(m, settings.post != 0);
    const std::size_t bytes = sizeof(MatchState) + 3 * frame + post_bytes;
    if (!modules::plan_fits_memory(m, kName, "decimate", settings.decimate, bytes))
        return 0;
    auto* block = static_cast<std::uint8_t*>(m->host.host_alloc(bytes, kName));
    auto* s = new (block) MatchState{};
    std::uint8_t* pixels = block + sizeof(MatchState);
    for (Image444& slot : s->held)
        pixels = m->host.image444_init(&slot, m->width, m->height, pixels);
    pixels = m->host.image444_init(&s->woven, m->width, m->height, pixels);
    post_repair_init(s->post, m, settings.post != 0, pixels);
    s->count = 0;
    s->first = 0;
    s->settled = Match::own;
    s->warned = 0;
    s->debug = settings.debug;
    s->emitted = 0;
    s->module = m;

    m->stream.scan = kScanProgressive;
    m->priv = s;
    m->process_image = process_image;
    m->finish = finish;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace vivezave

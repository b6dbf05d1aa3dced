/*
 * Defines small modules that record each of their calls as "name what" in the shared events()
 * list, and registers them once beside the real modules. t_src makes 16x16 frames whose luma is
 * the frame count. t_sink and t_rec record each frame's first luma byte, and t_rec passes the
 * frame on. t_hold keeps frames until finish, t_fail fails where its settings say, and t_lazy sets
 * no process_image. Tests read events() to check the order of calls.
 */
#include "tests/support/test_modules.h"

#include <cstddef>
#include <cstring>

#include "core/registry.h"

std::vector<std::string>& events()
{
    // A function-local static, so the list exists at first use; nothing here clears it.
    static std::vector<std::string> list;
    return list;
}

namespace {

void record(const Module* m, const std::string& what)
{
    events().push_back(std::string(m->desc->name) + " " + what);
}

std::string frame_tag(const Image444* image)
{
    // The first luma byte, which t_src sets to the frame number.
    return std::to_string(image->y[0]);
}

int close_recorded(Module* m)
{
    record(m, "close");
    return 1;
}

// --- t_src ---
struct SrcSettings {
    int n;
    int fail;
};
constexpr ParamDesc kSrcParams[] = {
    {"n", 3, offsetof(SrcSettings, n), nullptr},
    {"fail", 0, offsetof(SrcSettings, fail), nullptr},
    {nullptr, 0, 0, nullptr},
};
// File-scope storage shared by every t_src; each init overwrites it with its own parse.
SrcSettings src_settings;

// Returns -1 once n frames have been made. With fail=k, the call for frame k returns 0 instead.
// With n=3 and no failure, the frames carry 1, 2 and 3.
int src_process(Module* m, Image444* image)
{
    if (m->frame_count == src_settings.n)
        return -1;
    if (m->frame_count + 1 == src_settings.fail) {
        record(m, "fails");
        return 0;
    }
    m->frame_count += 1;
    // memset takes the count's low byte, so counts past 255 wrap.
    std::memset(image->y, m->frame_count, static_cast<std::size_t>(image->size));
    return m->out_image(m, image);
}

int src_init(Module* m)
{
    if (m->host.dulm_parse_args(&src_settings, m->args, kSrcParams, "t_src") == 0)
        return 0;
    m->width = 16;
    m->height = 16;
    m->process_image = src_process;
    m->close = close_recorded;
    record(m, "init");
    return 1;
}

// --- t_sink ---
int sink_process(Module* m, Image444* image)
{
    record(m, frame_tag(image));
    return 1;
}

int sink_init(Module* m)
{
    m->process_image = sink_process;
    m->close = close_recorded;
    record(m, "init");
    return 1;
}

// --- t_rec ---
int rec_process(Module* m, Image444* image)
{
    record(m, frame_tag(image));
    return m->out_image(m, image);
}

int rec_finish(Module* m, Image444* image)
{
    record(m, "finish " + frame_tag(image));
    return 1;
}

int rec_init(Module* m)
{
    m->process_image = rec_process;
    m->finish = rec_finish;
    m->close = close_recorded;
    record(m, "init");
    return 1;
}

// --- t_hold ---
struct HoldState {
    int count;
    unsigned char frames[64];
};

int hold_process(Module* m, Image444* image)
{
    auto* state = static_cast<HoldState*>(m->priv);
    record(m, "hold " + frame_tag(image));
    // Only the first luma byte is kept; finish rebuilds each frame from it.
    state->frames[state->count++] = image->y[0];
    return 1;
}

int hold_finish(Module* m, Image444* image)
{
    auto* state = static_cast<HoldState*>(m->priv);
    record(m, "finish");
    // Replays the held frames in order through the one image, returning 0 at the first out_image
    // that fails.
    for (int i = 0; i < state->count; ++i) {
        std::memset(image->y, state->frames[i], static_cast<std::size_t>(image->size));
        if (m->out_image(m, image) == 0)
            return 0;
    }
    // Reset only after every frame went out; a failed replay keeps them.
    state->count = 0;
    return 1;
}

int hold_close(Module* m)
{
    m->host.host_free(m->priv);
    m->priv = nullptr;
    return close_recorded(m);
}

int hold_init(Module* m)
{
    m->priv = m->host.host_alloc(sizeof(HoldState), "t_hold");
    m->process_image = hold_process;
    m->finish = hold_finish;
    m->close = hold_close;
    return 1;
}

// --- t_fail ---
struct FailSettings {
    int init;
    int at;
    int close;
    int fps;
};
constexpr ParamDesc kFailParams[] = {
    {"init", 1, offsetof(FailSettings, init), nullptr},
    {"at", 0, offsetof(FailSettings, at), nullptr},
    {"close", 1, offsetof(FailSettings, close), nullptr},
    {"fps", 0, offsetof(FailSettings, fps), nullptr},
    {nullptr, 0, 0, nullptr},
};
FailSettings fail_settings;

int fail_process(Module* m, Image444* image)
{
    // Fails on the call where the module's frame_count equals at, and records that frame's tag.
    if (m->frame_count == fail_settings.at) {
        record(m, "fails " + frame_tag(image));
        return 0;
    }
    return m->out_image(m, image);
}

int fail_close(Module* m)
{
    record(m, "close");
    // Returns the parsed close setting, so a test can make close fail.
    return fail_settings.close;
}

int fail_init(Module* m)
{
    if (m->host.dulm_parse_args(&fail_settings, m->args, kFailParams, "t_fail") == 0)
        return 0;
    // Set before init can fail, so the module has a close routine either way.
    m->close = fail_close;
    if (fail_settings.init == 0) {
        record(m, "init fails");
        return 0;
    }
    // A zero fps leaves the module's rate as it is.
    if (fail_settings.fps != 0)
        m->fps = fail_settings.fps;
    m->process_image = fail_process;
    return 1;
}

// Sets no process_image at all.
int lazy_init(Module*)
{
    return 1;
}

}  // namespace

void register_test_modules()
{
    static bool done = false;
    // Later calls return at once, so each name is registered only once.
    if (done)
        return;
    done = true;
    // The real modules are registered first, then the test modules are added to the import, export
    // and filter registries.
    register_modules();
    reg_module(&import_registry, "t_src", src_init, nullptr);
    reg_module(&export_registry, "t_sink", sink_init, nullptr);
    reg_module(&filter_registry, "t_rec", rec_init, nullptr);
    reg_module(&filter_registry, "t_hold", hold_init, nullptr);
    reg_module(&filter_registry, "t_fail", fail_init, nullptr);
    reg_module(&filter_registry, "t_lazy", lazy_init, nullptr);
}

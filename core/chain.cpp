#include "core/chain.h"

#include <climits>

#include "core/host.h"
#include "core/interrupt.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/registry.h"
#include "image/streams.h"

namespace {

bool registry_has_init(const Registry& registry, ModuleInitFn init)
{
    for (const ModuleDesc* desc = registry.first; desc != nullptr; desc = desc->next) {
        if (desc->init == init)
            return true;
    }
    return false;
}

const char* name_of(const Module* module)
{
    return module->desc->name;
}

// Makes whatever refers to `target` (the chain's start or the module
// before it) refer to `module` instead.
void take_links_to(Chain* chain, Module* target, Module* module)
{
    if (chain->first == target) {
        chain->first = module;
        return;
    }
    Module* before = chain->first;
    while (before->next != target)
        before = before->next;
    before->next = module;
}

// Puts `replacement` where `old` stands and releases `old`.
void replace_module(Chain* chain, Module* old, Module* replacement)
{
    replacement->next = old->next;
    take_links_to(chain, old, replacement);
    if (chain->last == old)
        chain->last = replacement;
    free_module(old);
}

void make_only_module(Chain* chain, Module* module)
{
    chain->first = chain->last = module;
}

void append_module(Chain* chain, Module* module)
{
    chain->last->next = module;
    chain->last = module;
}

// Closes every module that has set a close operation, in chain order; false
// when any close failed.
bool close_all(Chain* chain)
{
    bool ok = true;
    for (Module* m = chain->first; m != nullptr; m = m->next) {
        if (m->close != nullptr && m->close(m) == 0)
            ok = false;
    }
    return ok;
}

bool has_ranges(const Module* module)
{
    return module->ranges[0] > 0;
}

}  // namespace

bool is_import_module(const Module* module)
{
    return module != nullptr && registry_has_init(import_registry, module->init);
}

bool is_export_module(const Module* module)
{
    return module != nullptr && registry_has_init(export_registry, module->init);
}

Chain* dulm_create()
{
    return static_cast<Chain*>(host_alloc(sizeof(Chain), "dulm_create"));
}

int dulm_add_import(Chain* chain, const char* spec)
{
    Module* module = dulm_create_import(spec);
    if (module == nullptr)
        return 0;
    module->out_image = dulm_out_image;
    if (chain->first == nullptr) {
        make_only_module(chain, module);
    } else if (is_import_module(chain->first)) {
        replace_module(chain, chain->first, module);
    } else {
        module->next = chain->first;
        chain->first = module;
    }
    return 1;
}

int dulm_add_export(Chain* chain, const char* spec)
{
    Module* module = dulm_create_export(spec);
    if (module == nullptr)
        return 0;
    if (chain->first == nullptr)
        make_only_module(chain, module);
    else if (is_export_module(chain->last))
        replace_module(chain, chain->last, module);
    else
        append_module(chain, module);
    return 1;
}

int dulm_add_filter(Chain* chain, const char* spec)
{
    Module* module = dulm_create_filter(spec);
    if (module == nullptr)
        return 0;
    module->out_image = dulm_out_image;
    if (chain->first == nullptr) {
        make_only_module(chain, module);
    } else if (is_export_module(chain->last)) {
        // Keep the export module last: insert the filter just before it.
        module->next = chain->last;
        take_links_to(chain, chain->last, module);
    } else {
        append_module(chain, module);
    }
    return 1;
}

int dulm_init(Chain* chain)
{
    if (!is_import_module(chain->first)) {
        log_error("[dulm_init] Error: Missing import module!\n");
        return 0;
    }
    if (!is_export_module(chain->last)) {
        log_error("[dulm_init] Error: Missing export module!\n");
        return 0;
    }
    Module* m = chain->first;
    m->width = -1;
    m->height = -1;
    m->fps = 25;
    m->fps_div = 1;
    // Raw video says nothing about itself: top field first, as broadcast
    // and DVD material mostly is, aspect unknown, MPEG-2 siting.
    m->stream = {kScanTopFirst, 0, 0, 0, nullptr, nullptr, -1};
    for (;;) {
        const int fps = m->fps;
        const int fps_div = m->fps_div;
        const int length = m->stream.length;
        if (m->init(m) == 0)
            break;
        // A filter that changes the rate changes the number of frames too;
        // what the source said of it no longer holds unless the filter
        // says how many there are now.
        if (m != chain->first && (m->fps != fps || m->fps_div != fps_div) && m->stream.length == length)
            m->stream.length = -1;
        if (m->process_image == nullptr) {
            log_error("[dulm_init] Error: Module '%s' did not provide 'process_image'!\n", name_of(m));
            break;
        }
        if ((m->fps != fps || m->fps_div != fps_div) && has_ranges(m)) {
            log_error("[dulm_init] Error: Module '%s' changes FPS, so can't have ranges!\n", name_of(m));
            break;
        }
        if (m->next == nullptr)
            return 1;
        m->next->width = m->width;
        m->next->height = m->height;
        m->next->fps = m->fps;
        m->next->fps_div = m->fps_div;
        m->next->stream = m->stream;
        m = m->next;
    }
    log_error("[dulm_init] Error: Init failed on '%s'!\n", name_of(m));
    close_all(chain);
    return 0;
}

namespace {

// Calls the import module until the input ends (-1) or something fails
// (0), and returns which. A signal that ends the input counts as its end.
int read_until_end(Module* input, Module* output, Image444& scratch, ProgressLine& progress)
{
    int status = 1;
    do {
        status = input->process_image(input, &scratch);
        progress.update(input->frame_count, output->frame_count);
        if (status != 0 && dulm_interrupted() != 0)
            status = -1;
    } while (status != 0 && status != -1);
    return status;
}

// The end of input for every module still inside its frame ranges, in
// chain order: each flushes what it holds downstream. All are called even
// after one fails; false when any failed.
bool finish_all(Chain* chain, Image444& scratch)
{
    bool ok = true;
    for (Module* m = chain->first; m != nullptr; m = m->next) {
        if (m->bypass == 0 && m->finish != nullptr && m->finish(m, &scratch) == 0)
            ok = false;
    }
    return ok;
}

}  // namespace

int dulm_run(Chain* chain)
{
    Module* input = chain->first;
    Module* output = chain->last;
    Image444 scratch;
    image444_init(&scratch, input->width, input->height, nullptr);
    auto* buffer = static_cast<std::uint8_t*>(
        host_alloc(static_cast<std::size_t>(scratch.total_size), "dulm_run"));
    image444_init(&scratch, input->width, input->height, buffer);
    // Raw frames are half the working frame's size.
    prepare_streams(scratch.total_size / 2);

    const InterruptHandling interrupts;
    ProgressLine progress(input->stream.length);
    const int status = read_until_end(input, output, scratch, progress);
    const bool finished = finish_all(chain, scratch);
    const bool closed = close_all(chain);
    progress.finish(input->frame_count, output->frame_count);
    if (const int signal = dulm_interrupted(); signal != 0)
        log_warning("[dulm] Warning: Interrupted by %s: the input was ended after %d frames and the chain flushed "
                    "(%d frames out).\n",
                    signal_name(signal), input->frame_count, output->frame_count);
    host_free(buffer);
    return status == -1 && finished && closed ? 1 : 0;
}

int dulm_out_image(Module* module, Image444* image)
{
    Module* next = module->next;
    if (next == nullptr || next->process_image == nullptr) {
        log_error("[dulm_out_image] Error: Broken filter chain after '%s'!\n", name_of(module));
        return 0;
    }
    if (next->frame_count == INT_MAX) {
        log_error("[dulm_out_image] Error: Too many frames for '%s' (the limit is %d)!\n",
                  name_of(next), INT_MAX);
        return 0;
    }
    next->frame_count += 1;
    if (next->frame_count != *next->range_cursor) {
        if (next->bypass == 0)
            return next->process_image(next, image);
        return next->out_image(next, image);
    }

    // A range boundary: the frame is processed whether it opens or closes a range.
    next->range_cursor += 1;
    if (next->process_image(next, image) == 0)
        return 0;
    next->bypass = next->bypass == 0 ? 1 : 0;
    if (next->bypass == 0) {
        if (next->frame_count != *next->range_cursor)
            return 1;
        // A one-frame range opens and closes on the same frame.
        next->range_cursor += 1;
        next->bypass = 1;
    }
    if (next->finish != nullptr)
        return next->finish(next, image);
    return 1;
}

void dulm_destroy(Chain* chain)
{
    if (chain == nullptr)
        return;
    Module* m = chain->first;
    while (m != nullptr) {
        Module* next = m->next;
        // Modules are not closed here (test mode, failed set-up). What their
        // init allocated is one host_alloc block, and close clears priv after
        // releasing it, so a block still set is released with the record.
        host_free(m->priv);
        free_module(m);
        m = next;
    }
    host_free(chain);
}

/*
 * Keeps three linked lists of module descriptors, appended by reg_module, and builds a Module from
 * a specification "name", "name:args" or "name@ranges:args". find_module matches only the part
 * before the first ':' or '@'. create_module puts the range list in the same allocation as the
 * Module, so free_module releases both with one host_free. The dulm_create_* wrappers choose the
 * registry and whether ranges are allowed. On failure they log an error and, for a name that is
 * not registered, a hint.
 */
#include "core/registry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/hints.h"
#include "core/host.h"
#include "core/log.h"
#include "core/params.h"

// first and last are both null for an empty list. Keeping last lets each append avoid walking the
// list.
Registry import_registry = {nullptr, nullptr};
Registry export_registry = {nullptr, nullptr};
Registry filter_registry = {nullptr, nullptr};

void reg_module(Registry* registry, const char* name, ModuleInitFn init, ModuleHelpFn help)
{
    // strnlen stops at the field size, so a name that fills the whole field comes back with length
    // equal to that size and is refused.
    auto* desc = static_cast<ModuleDesc*>(host_alloc(sizeof(ModuleDesc), "reg_module"));
    // The name must leave room for its terminator in the fixed field.
    const std::size_t length = strnlen(name, sizeof desc->name);
    if (length >= sizeof desc->name) {
        log_error("[reg_module] Error: Module name too long: '%s'!\n", name);
        host_free(desc);
        return;
    }
    std::memcpy(desc->name, name, length);
    desc->init = init;
    desc->help = help;
    desc->next = nullptr;
    // Appending at the tail keeps registration order. Because find_module returns the first match,
    // a later descriptor with the same name is never found.
    if (registry->last != nullptr)
        registry->last->next = desc;
    else
        registry->first = desc;
    registry->last = desc;
}

const ModuleDesc* find_module(const char* spec, const Registry* registry, const char* tag)
{
    // For "crop:10" or "crop@5" the length is 4.
    const std::size_t length = std::strcspn(spec, ":@");
    if (length == 0) {
        log_error("[%s] Error: Empty module name: '%s'!\n", tag, spec);
        return nullptr;
    }
    // A name longer than the field without its terminator cannot equal any stored name.
    if (length > sizeof(ModuleDesc::name) - 1) {
        log_error("[%s] Error: Module name too long: '%.*s'!\n", tag, static_cast<int>(length), spec);
        return nullptr;
    }
    for (const ModuleDesc* desc = registry->first; desc != nullptr; desc = desc->next) {
        // The length check stops a prefix from matching: spec "crop" does not find a stored
        // "cropx".
        if (std::strlen(desc->name) == length && std::strncmp(desc->name, spec, length) == 0)
            return desc;
    }
    return nullptr;
}

namespace {

Module* allocate_module(int list_elements)
{
    // One block holds the Module followed by list_elements ints, and ranges points just past the
    // Module.
    const std::size_t bytes = sizeof(Module) + static_cast<std::size_t>(list_elements) * sizeof(int);
    auto* module = static_cast<Module*>(host_alloc(bytes, "create_module"));
    module->ranges = reinterpret_cast<int*>(module + 1);
    return module;
}

}  // namespace

Module* create_module(const char* spec, const Registry* registry, bool ranges_allowed)
{
    const ModuleDesc* desc = find_module(spec, registry, "create_module");
    if (desc == nullptr)
        return nullptr;
    // p now points at ':', '@' or the terminator.
    const char* p = spec + std::strcspn(spec, ":@");
    Module* module = nullptr;
    if (*p == '@') {
        if (!ranges_allowed) {
            log_error("[%s] Error: Range can't be used here: '%s'!\n", "create_module", spec);
            return nullptr;
        }
        // For k ranges the count is 2k + 1, which gives room for the list and its -1 end.
        const int count = dulm_count_ranges(p + 1, "create_module");
        if (count == 0)
            return nullptr;
        module = allocate_module(count);
        // The returned pointer is at ':' or the end, so the argument handling below is the same as
        // without ranges.
        p = dulm_parse_ranges(module->ranges, p + 1, "create_module");
        if (p == nullptr) {
            free_module(module);
            return nullptr;
        }
        module->bypass = 1;
    } else {
        // A list without ranges is a single -1 end marker.
        module = allocate_module(1);
        module->ranges[0] = -1;
        module->bypass = 0;
    }
    // args points into spec itself, so spec must stay alive as long as the module reads its
    // arguments.
    module->args = *p == ':' ? p + 1 : p;
    module->desc = desc;
    module->init = desc->init;
    module->frame_count = 0;
    // The cursor starts at the head of the range list, and the frame count starts at zero.
    module->range_cursor = module->ranges;
    module->host = kHostServices;
    return module;
}

namespace {

// The views refer to the descriptors' name fields and stay valid only while those descriptors
// exist.
std::vector<std::string_view> names_of(const Registry& registry)
{
    std::vector<std::string_view> names;
    for (const ModuleDesc* desc = registry.first; desc != nullptr; desc = desc->next)
        names.emplace_back(desc->name);
    return names;
}

bool registered(const Registry& registry, std::string_view name)
{
    const std::vector<std::string_view> names = names_of(registry);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The second line of an unknown module's error: what to do with a file
// name, the option that takes a module of another kind, or the nearest
// names of this kind.
void hint_module(std::string_view name, const Registry* registry, const char* kind)
{
    if (looks_like_file_name(name)) {
        if (registry == &export_registry)
            hint_file_output(name);
        else if (registry == &import_registry)
            hint_file_input(name);
        else
            hint_file_argument(name);
        return;
    }
    const struct {
        const Registry* registry;
        const char* option;
    } kinds[] = {{&import_registry, "-i"}, {&export_registry, "-o"}, {&filter_registry, "-f"}};
    std::string options;
    for (const auto& k : kinds) {
        // Asking for an export named "foo" that exists as an import and a filter gives "-i foo or
        // -f foo".
        if (k.registry != registry && registered(*k.registry, name))
            options += std::string(options.empty() ? "" : " or ") + k.option + " " + std::string(name);
    }
    if (!options.empty()) {
        log_error("  %.*s is not a%s %s module: %s.\n", static_cast<int>(name.size()), name.data(),
                  kind[0] == 'i' || kind[0] == 'e' ? "n" : "", kind, options.c_str());
        return;
    }
    const std::string what = std::string(kind) + " modules";
    // No other kind knows the name, so the nearest names of this kind are suggested.
    hint_names(name, names_of(*registry), what.c_str());
}

Module* create_or_report(const char* spec, const Registry* registry, bool ranges_allowed,
                         const char* tag, const char* kind)
{
    Module* module = create_module(spec, registry, ranges_allowed);
    if (module != nullptr)
        return module;
    log_error("[%s] Error: Unknown %s module: '%s'!\n", tag, kind, spec);
    const std::string_view name(spec, std::strcspn(spec, ":@"));
    // The hint is given only for a non-empty name that fits and is really unregistered. Failures
    // from a refused or bad range list on a known name get the error line alone.
    if (!name.empty() && name.size() < sizeof(ModuleDesc::name) && !registered(*registry, name))
        hint_module(name, registry, kind);
    return nullptr;
}

}  // namespace

Module* dulm_create_import(const char* spec)
{
    // Imports and exports refuse '@' ranges; only filters accept them.
    return create_or_report(spec, &import_registry, false, "dulm_create_import", "import");
}

Module* dulm_create_export(const char* spec)
{
    return create_or_report(spec, &export_registry, false, "dulm_create_export", "export");
}

Module* dulm_create_filter(const char* spec)
{
    return create_or_report(spec, &filter_registry, true, "dulm_create_filter", "filter");
}

void free_module(Module* module)
{
    // A single call also releases the range list, since it shares the allocation.
    host_free(module);
}

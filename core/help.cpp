/*
 * Prints module help in one of two layouts chosen by a HelpOps table: the full table writes
 * headers, value ranges, value lists and indented notes, while the brief table prints one "name:
 * description" line and ignores every other call. A module's own help operation drives the table
 * it is given; a module without one gets a placeholder entry. help_one finds one named module in a
 * registry and always prints it in the full layout, and list_modules walks a registry's chain in
 * the chosen layout. All output goes through log_print or log_vprint, so it lands in the log file
 * when one is open.
 */
#include "core/help.h"

#include <climits>
#include <cstdarg>
#include <cstring>

#include "core/host.h"
#include "core/log.h"

// Splits at each '\n', keeping it, and adds a line end only to a last line that lacks one; "a\nb"
// prints "    a\n" then "    b\n", and an empty text prints nothing.
void print_indent(const char* text)
{
    const std::size_t length = std::strlen(text);
    if (length == 0)
        return;
    // No line is longer than the whole text, so four blanks, the text and its terminating null
    // always fit.
    auto* line = static_cast<char*>(host_alloc(length + 5, "print_indent"));
    std::memcpy(line, "    ", 4);
    const char* p = text;
    while (*p != '\0') {
        const char* newline = std::strchr(p, '\n');
        // Bytes in this line, including its '\n' when there is one; the loop then moves past them.
        const std::size_t n = newline != nullptr ? static_cast<std::size_t>(newline - p) + 1 : std::strlen(p);
        std::memcpy(line + 4, p, n);
        line[4 + n] = '\0';
        if (newline != nullptr)
            log_print("%s", line);
        else
            log_print("%s\n", line);
        p += n;
    }
    host_free(line);
}

namespace {

// --- full layout ---

void full_params(const ParamDesc* params);

// The extra notes are indented under the header, and the parameters follow only when a table is
// given.
void full_module(const char* name, const char* version, const char* author, const char* description,
                 const char* extra, const ParamDesc* params)
{
    log_print("** ");
    log_print("%s: %s\n", name, description);
    log_print("- Author: %s\n", author);
    log_print("- Version: %s\n", version);
    print_indent(extra);
    if (params != nullptr) {
        log_print("  Parameters:\n");
        full_params(params);
    }
    log_print("\n");
}

void full_params_header()
{
    log_print("  Parameters:\n");
}

void print_param_head(const char* name, const char* description)
{
    log_print("  * %s: %s\n", name, description);
}

// The ends INT_MIN and INT_MAX read as unbounded, so a minimum of 0 with a maximum of INT_MAX
// prints "0 ... oo".
void full_int_param(const char* name, const char* description, const char* extra, int def, int minimum,
                    int maximum)
{
    print_param_head(name, description);
    log_print("  - Value range: ");
    if (minimum == INT_MIN)
        log_print("-oo");
    else
        log_print("%d", minimum);
    log_print(" ... ");
    if (maximum == INT_MAX)
        log_print("oo");
    else
        log_print("%d", maximum);
    log_print("\n");
    log_print("  - Default: %d\n", def);
    print_indent(extra);
}

struct EnumValue {
    int value;
    const char* label;
};

// Lists the values on one line, then the notes, then each value with its label on its own indented
// line; null or empty labels are skipped, and a line end is added unless the label already ends
// with one.
void print_enum(const char* name, const char* description, const char* extra, int def, int count,
                const EnumValue* values)
{
    print_param_head(name, description);
    log_print("  - Values: ");
    for (int i = 0; i < count; ++i)
        log_print(i == 0 ? "%d" : ", %d", values[i].value);
    log_print("\n");
    log_print("  - Default: %d\n", def);
    print_indent(extra);
    for (int i = 0; i < count; ++i) {
        const char* label = values[i].label;
        if (label == nullptr || *label == '\0')
            continue;
        log_print("%s%d %s", "    ", values[i].value, label);
        if (label[std::strlen(label) - 1] != '\n')
            log_print("\n");
    }
}

void full_enum_param(const char* name, const char* description, const char* extra, int def, int count, ...)
{
    // Parameters have a handful of values; more are listed but not labelled.
    constexpr int max_values = 64;
    EnumValue values[max_values];
    // A negative count lists nothing, and the count is capped at the array's size, so only that
    // many pairs are read from the argument list.
    const int listed = count < 0 ? 0 : (count > max_values ? max_values : count);
    std::va_list args;
    va_start(args, count);
    for (int i = 0; i < listed; ++i) {
        values[i].value = va_arg(args, int);
        values[i].label = va_arg(args, const char*);
    }
    va_end(args);
    print_enum(name, description, extra, def, listed, values);
}

void full_bool_param(const char* name, const char* description, const char* extra, int def,
                     const char* label0, const char* label1)
{
    // A boolean is an enumeration with exactly the values 0 and 1.
    const EnumValue values[2] = {{0, label0}, {1, label1}};
    print_enum(name, description, extra, def, 2, values);
}

void full_end()
{
    log_print("\n");
}

void print_text(const char* format, ...) DULM_PRINTF(1, 2);
void print_text(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    log_vprint(format, args);
    va_end(args);
}

// --- brief layout: one line per module ---

void brief_print(const char*, ...) {}
// Prints only the name and description, and the other brief operations do nothing, so a module's
// whole help call collapses to one line.
void brief_module(const char* name, const char*, const char*, const char* description, const char*,
                  const ParamDesc*)
{
    log_print("%s: %s\n", name, description);
}
void brief_params(const ParamDesc*) {}
void brief_params_header() {}
void brief_int_param(const char*, const char*, const char*, int, int, int) {}
void brief_enum_param(const char*, const char*, const char*, int, int, ...) {}
void brief_bool_param(const char*, const char*, const char*, int, const char*, const char*) {}
void brief_end() {}

// The initialisers follow the slot order of HelpOps.
const HelpOps full_ops = {
    print_text, full_module, full_params, full_params_header,
    full_int_param, full_enum_param, full_bool_param, full_end,
};

const HelpOps brief_ops = {
    brief_print, brief_module, brief_params, brief_params_header,
    brief_int_param, brief_enum_param, brief_bool_param, brief_end,
};

// Walks the table up to its null name. A parameter with its own help printer gets the full table;
// any other shows "-" as its description along with its default.
void full_params(const ParamDesc* params)
{
    for (const ParamDesc* p = params; p->name != nullptr; ++p) {
        if (p->help != nullptr) {
            p->help(p, &full_ops);
        } else {
            log_print("  * %s: %s\n", p->name, "-");
            log_print("  - Default: %d\n", p->def);
        }
    }
}

// A module without its own help printer still shows up, with "-" for the version, author and
// description, an empty note and no parameters.
void print_module_help(const ModuleDesc* desc, const char* name, const HelpOps* ops)
{
    if (desc->help != nullptr) {
        desc->help(ops);
        return;
    }
    ops->module(name, "-", "-", "-", "", nullptr);
    ops->end();
}

// An unknown name is reported as an error on standard error, with the tag naming the entry point.
void help_one(const char* spec, const Registry* registry, const char* tag)
{
    const ModuleDesc* desc = find_module(spec, registry, tag);
    if (desc == nullptr) {
        log_error("[%s] Error: Unknown module: '%s'!\n", tag, spec);
        return;
    }
    print_module_help(desc, spec, &full_ops);
}

}  // namespace

// Any mode other than full gets the brief table.
const HelpOps* help_ops(HelpMode mode)
{
    return mode == HelpMode::full ? &full_ops : &brief_ops;
}

void dulm_help_import(const char* spec)
{
    help_one(spec, &import_registry, "dulm_help_import");
}

void dulm_help_export(const char* spec)
{
    help_one(spec, &export_registry, "dulm_help_export");
}

void dulm_help_filter(const char* spec)
{
    help_one(spec, &filter_registry, "dulm_help_filter");
}

// Each module is printed under the name stored in its record.
void list_modules(const Registry* registry, HelpMode mode)
{
    for (const ModuleDesc* desc = registry->first; desc != nullptr; desc = desc->next)
        print_module_help(desc, desc->name, help_ops(mode));
}

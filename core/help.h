// Help output: modules describe themselves through a HelpOps table, the
// framework decides the layout (full or one line per module).
#pragma once

#include "core/module.h"
#include "core/registry.h"

enum class HelpMode { brief, full };

void dulm_help_import(const char* spec);
void dulm_help_export(const char* spec);
void dulm_help_filter(const char* spec);
void list_modules(const Registry* registry, HelpMode mode);

// Prints every line of `text` indented by four blanks.
void print_indent(const char* text);

const HelpOps* help_ops(HelpMode mode);

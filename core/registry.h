// The three registries of import, export and filter modules, and the
// creation of a Module from a command-line specification.
#pragma once

#include "core/module.h"

struct Registry {
    ModuleDesc* first;
    ModuleDesc* last;
};

extern Registry import_registry;
extern Registry export_registry;
extern Registry filter_registry;

// Appends a descriptor; a name of 32 or more characters is refused with a
// message and start-up goes on.
void reg_module(Registry* registry, const char* name, ModuleInitFn init, ModuleHelpFn help);

// Registers every built-in module, in the order of the help listings.
void register_modules();

// Resolves the name of a specification ("name", "name:args", "name@frames...").
const ModuleDesc* find_module(const char* spec, const Registry* registry, const char* tag);

Module* create_module(const char* spec, const Registry* registry, bool ranges_allowed);
Module* dulm_create_import(const char* spec);
Module* dulm_create_export(const char* spec);
Module* dulm_create_filter(const char* spec);
void free_module(Module* module);

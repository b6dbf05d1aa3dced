// The filter chain: import module first, filters in command-line order,
// export module last; initialisation, the run, and the path of every image
// from one module to the next.
#pragma once

#include "core/module.h"

struct Chain {
    Module* first;
    Module* last;
};

Chain* dulm_create();
int dulm_add_import(Chain* chain, const char* spec);
int dulm_add_export(Chain* chain, const char* spec);
int dulm_add_filter(Chain* chain, const char* spec);
int dulm_init(Chain* chain);
int dulm_run(Chain* chain);
int dulm_out_image(Module* module, Image444* image);
void dulm_destroy(Chain* chain);

bool is_import_module(const Module* module);
bool is_export_module(const Module* module);

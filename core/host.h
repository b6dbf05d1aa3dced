// Memory services and the constant host table copied into every module.
#pragma once

#include <cstddef>

#include "core/module.h"

// Zero-filled memory; never returns null: exhaustion ends the process after
// the out-of-memory report naming `tag`.
void* host_alloc(std::size_t size, const char* tag);
void host_free(void* memory);

extern const HostServices kHostServices;

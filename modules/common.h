// Small pieces every built-in module needs. They work only through the
// module's own copy of the host services, as all module code does.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/module.h"

namespace modules {

// The close operation of a module whose private state is one block.
inline int release_private_block(Module* m)
{
    m->host.host_free(m->priv);
    m->priv = nullptr;
    return 1;
}

// Field-based filters need whole line pairs and at least two of them.
inline bool check_field_height(const Module* m, const char* name)
{
    if (m->height < 4) {
        m->host.log_error("[%s] Error: Frame height too small: h=%d < 4 !\n", name, m->height);
        return false;
    }
    if (m->height % 2 != 0) {
        m->host.log_error("[%s] Error: Uneven frame height: h=%d !\n", name, m->height);
        return false;
    }
    return true;
}

// Bytes of physical memory, or 0 where the system does not tell.
inline std::uint64_t physical_memory_bytes()
{
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0)
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
#endif
    return 0;
}

// A buffer plan larger than the machine's memory is refused at set-up, with
// an error naming the parameter that sized it: accepted, it would get the
// process killed part way through the stream.
inline bool plan_fits_memory(const Module* m, const char* name, const char* parameter, int value, std::size_t bytes)
{
    const std::uint64_t physical = physical_memory_bytes();
    if (physical == 0 || bytes <= physical)
        return true;
    constexpr std::uint64_t kMiB = 1 << 20;
    m->host.log_error("[%s] Error: %s=%d needs %llu MiB of memory, more than this machine has (%llu MiB)!\n", name,
                      parameter, value, static_cast<unsigned long long>((bytes + kMiB - 1) / kMiB),
                      static_cast<unsigned long long>(physical / kMiB));
    return false;
}

// A 0/1 switch parameter: any value other than 0 means on and acts exactly
// as 1, wherever it is compared or handed on.
inline void as_switch(int& value)
{
    value = value != 0 ? 1 : 0;
}

template <typename... Switches>
void as_switches(Switches&... values)
{
    (as_switch(values), ...);
}

}  // namespace modules

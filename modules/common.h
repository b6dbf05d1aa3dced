// Small pieces every built-in module needs. They work only through the
// module's own copy of the host services, as all module code does.
#pragma once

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

}  // namespace modules

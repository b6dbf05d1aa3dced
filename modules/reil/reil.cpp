// Filter "reil": re-sites the chroma of each frame between interlaced and
// progressive, as if downsampled with its current siting and upsampled again
// with the requested one. Luma is never touched.
#include <cstddef>

#include "core/registry.h"
#include "modules/common.h"
#include "modules/reil/register.h"

namespace {

constexpr const char* kName = "reil";

struct Settings {
    int il;
};

void help_il(const ParamDesc* p, const HelpOps* ops)
{
    ops->bool_param(p->name, "New interlacing mode of chroma planes", "", p->def, "- convert to progressive;",
                    "- convert to interlaced.");
}

constexpr ParamDesc kParams[] = {
    {"il", 0, offsetof(Settings, il), help_il},
    {nullptr, 0, 0, nullptr},
};

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Change the chroma planes upsampling method",
                "The function of this filter is the same as downsample chroma planes\n"
                "and then upsample them using given interlacing mode.",
                kParams);
}

int process_image(Module* m, Image444* image)
{
    const auto* s = static_cast<const Settings*>(m->priv);
    // Any il other than 0 asks for interlaced siting, and only 0 and 1 are
    // flags a frame can carry, so other values always convert.
    if (s->il != image->interlaced) {
        if (s->il != 0)
            m->host.chroma_to_interlaced(image);
        else
            m->host.chroma_to_progressive(image);
    }
    return m->out_image(m, image);
}

int init(Module* m)
{
    const int h = m->height;
    if (h < 8) {
        m->host.log_error("[%s] Error: Frame height too small: h=%d < 8 !\n", kName, h);
        return 0;
    }
    if (h % 4 != 0) {
        m->host.log_error("[%s] Error: Frame height isn't multiple of 4: h=%d !\n", kName, h);
        return 0;
    }
    auto* s = static_cast<Settings*>(m->host.host_alloc(sizeof(Settings), kName));
    if (m->host.dulm_parse_args(s, m->args, kParams, kName) == 0) {
        m->host.host_free(s);
        return 0;
    }
    modules::as_switch(s->il);
    m->priv = s;
    m->process_image = process_image;
    m->close = modules::release_private_block;
    return 1;
}

}  // namespace

void register_reil()
{
    reg_module(&filter_registry, kName, init, help);
}

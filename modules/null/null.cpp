// Export module "null": discards the video and prints the stream's
// parameters and frame count as NAME=value lines on standard output.
#include <cstdio>
#include <cstring>

#include "core/registry.h"
#include "modules/null/register.h"

namespace {

constexpr const char* kName = "null";

// Writes the key verbatim, then the value formatted with "%lu\n".
void write_line(const Module* m, const char* key, int value)
{
    char number[12];
    std::snprintf(number, sizeof number, "%lu\n", static_cast<unsigned long>(static_cast<unsigned>(value)));
    m->host.write_output(key, static_cast<int>(std::strlen(key)));
    m->host.write_output(number, static_cast<int>(std::strlen(number)));
}

void help(const HelpOps* ops)
{
    ops->module(kName, kModuleVersion, kModuleAuthor, "Dummy export module, just outputs video parameters",
                "This module is useful for scripting.", nullptr);
}

int process_image(Module*, Image444*)
{
    return 1;
}

int close(Module* m)
{
    write_line(m, "FRAMES=", m->frame_count);
    return 1;
}

int init(Module* m)
{
    write_line(m, "WIDTH=", m->width);
    write_line(m, "HEIGHT=", m->height);
    write_line(m, "FPS=", m->fps);
    write_line(m, "FPS_DIV=", m->fps_div);
    m->process_image = process_image;
    m->close = close;
    return 1;
}

}  // namespace

void register_null_export()
{
    reg_module(&export_registry, kName, init, help);
}

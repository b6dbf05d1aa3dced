// Export module "null": discards the video and prints the stream's
// parameters and frame count as NAME=value lines on standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/registry.h"
#include "modules/null/register.h"

namespace {

constexpr const char* kName = "null";

// Writes the key verbatim, then the value formatted with "%lu\n"; a line
// that can't be written (a full disk, a closed pipe) is reported, since a
// script reading these lines would otherwise take the silence for success.
bool write_line(const Module* m, const char* key, int value)
{
    char number[12];
    std::snprintf(number, sizeof number, "%lu\n", static_cast<unsigned long>(static_cast<unsigned>(value)));
    const int key_length = static_cast<int>(std::strlen(key));
    const int number_length = static_cast<int>(std::strlen(number));
    errno = 0;
    if (m->host.write_output(key, key_length) == key_length &&
        m->host.write_output(number, number_length) == number_length)
        return true;
    m->host.log_error("[%s] Error: Can't write the %.*s line: %s!\n", kName, key_length - 1, key,
                      std::strerror(errno != 0 ? errno : EIO));
    return false;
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
    return write_line(m, "FRAMES=", m->frame_count) ? 1 : 0;
}

int init(Module* m)
{
    if (!write_line(m, "WIDTH=", m->width) || !write_line(m, "HEIGHT=", m->height) ||
        !write_line(m, "FPS=", m->fps) || !write_line(m, "FPS_DIV=", m->fps_div))
        return 0;
    m->process_image = process_image;
    m->close = close;
    return 1;
}

}  // namespace

void register_null_export()
{
    reg_module(&export_registry, kName, init, help);
}

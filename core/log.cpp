#include "core/log.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::FILE* log_file = nullptr;

void write_to_log(const char* format, std::va_list args) DULM_PRINTF(1, 0);
void write_to_log(const char* format, std::va_list args)
{
    std::vfprintf(log_file, format, args);
    std::fflush(log_file);
}

// Log file when open, else `fallback`.
void route(std::FILE* fallback, const char* format, std::va_list args) DULM_PRINTF(2, 0);
void route(std::FILE* fallback, const char* format, std::va_list args)
{
    if (log_file != nullptr)
        write_to_log(format, args);
    else
        std::vfprintf(fallback, format, args);
}

}  // namespace

void log_error(const char* format, ...)
{
    std::va_list args;
    if (log_file != nullptr) {
        va_start(args, format);
        write_to_log(format, args);
        va_end(args);
    }
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void log_warning(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    route(stderr, format, args);
    va_end(args);
}

void log_message(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    route(stderr, format, args);
    va_end(args);
}

void log_vmessage(const char* format, std::va_list args)
{
    route(stderr, format, args);
}

void log_print(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    route(stdout, format, args);
    va_end(args);
}

void log_vprint(const char* format, std::va_list args)
{
    route(stdout, format, args);
}

int dulm_set_log(const char* name)
{
    if (log_file != nullptr) {
        std::fclose(log_file);
        log_file = nullptr;
    }
    if (name == nullptr)
        return 1;
    std::FILE* file = std::fopen(name, "w");
    if (file == nullptr) {
        log_error("[dulm_set_log] Error: Can't create log file '%s'!\n", name);
        return 0;
    }
    log_file = file;
    return 1;
}

namespace {

void write_oom_report(std::FILE* stream, const char* tag)
{
    std::fputc('\n', stream);
    if (tag != nullptr) {
        std::fputc('[', stream);
        std::fputs(tag, stream);
        std::fputs("] ", stream);
    }
    std::fputs("Out of memory!\n", stream);
}

}  // namespace

void report_out_of_memory(const char* tag)
{
    write_oom_report(stderr, tag);
    if (log_file != nullptr) {
        write_oom_report(log_file, tag);
        std::fclose(log_file);
        log_file = nullptr;
    }
    std::exit(1);
}

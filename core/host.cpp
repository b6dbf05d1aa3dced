/*
 * Provides zero-filled allocation that stops the process when memory runs out, and the constant
 * table of host operations that every module copies and reaches the framework through.
 */
#include "core/host.h"

#include <cstdlib>

#include "core/log.h"
#include "core/params.h"
#include "image/resample.h"
#include "image/streams.h"

void* host_alloc(std::size_t size, const char* tag)
{
    // calloc checks the size itself; one byte keeps a zero-sized request valid.
    void* memory = std::calloc(size == 0 ? 1 : size, 1);
    if (memory == nullptr)
        report_out_of_memory(tag);
    return memory;
}

void host_free(void* memory)
{
    std::free(memory);
}

// The entries follow HostServices's fixed slot order.
const HostServices kHostServices = {
    image420_init,
    image444_init,
    image_copy,
    upsample_mpeg1,
    upsample_mpeg2,
    downsample_mpeg1,
    downsample_mpeg2,
    chroma_to_progressive,
    chroma_to_interlaced,
    read_input,
    write_output,
    log_error,
    log_warning,
    log_message,
    log_vmessage,
    dulm_parse_args,
    host_alloc,
    host_free,
};

// What the fuzz targets that run the whole command line share: the input
// bytes handed to dulm as its standard input, and the streams left out.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "modules/y4m/header.h"

namespace fuzz {

// Makes `bytes` the standard input of the next run (a temporary file,
// rewound), and sends standard output nowhere. False when that fails.
inline bool feed_standard_input(const std::uint8_t* bytes, std::size_t size)
{
    static const int input_file = [] {
        std::FILE* file = std::tmpfile();
        const int null_out = open("/dev/null", O_WRONLY);
        if (null_out >= 0)
            dup2(null_out, STDOUT_FILENO);
        return file != nullptr ? dup(fileno(file)) : -1;
    }();
    if (input_file < 0 || ftruncate(input_file, 0) != 0 || lseek(input_file, 0, SEEK_SET) != 0)
        return false;
    if (size > 0 && write(input_file, bytes, size) != static_cast<ssize_t>(size))
        return false;
    return lseek(input_file, 0, SEEK_SET) == 0 && dup2(input_file, STDIN_FILENO) >= 0;
}

// Whether `bytes` begin with a YUV4MPEG2 header that dulm takes and whose
// frames exceed a megapixel. Such frames are allocated whole (up to 2 GiB)
// while the few KiB of a fuzz input fill none of them: they would only
// find the fuzzer's allocation limit, so they are left out.
inline bool declares_large_frames(const std::uint8_t* bytes, std::size_t size)
{
    const void* end = std::memchr(bytes, '\n', size < y4m::kMaxLine ? size : y4m::kMaxLine);
    if (end == nullptr)
        return false;
    y4m::Header header;
    char reason[1024];
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - bytes);
    if (y4m::parse_header(reinterpret_cast<const char*>(bytes), length, header, reason, sizeof reason) != nullptr)
        return false;
    return static_cast<long long>(header.width) * header.height > (1LL << 20);
}

}  // namespace fuzz

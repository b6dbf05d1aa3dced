// Fuzz target: a YUV4MPEG2 stream as dulm reads it: the input is the
// whole stream (header, FRAME lines with their parameters, frames, and an
// end at any byte), read with -i y4m and written again with -o y4m.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cli.h"
#include "tests/fuzz/standard_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (fuzz::declares_large_frames(data, size) || !fuzz::feed_standard_input(data, size))
        return 0;
    std::vector<std::string> args = {"dulm", "-i", "y4m", "-o", "y4m"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    dulm_main(static_cast<int>(args.size()), argv.data());
    return 0;
}

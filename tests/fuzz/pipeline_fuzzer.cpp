// Fuzz target: the whole pipeline, as the command line runs it. The first
// bytes choose a small frame size, the import (raw with its switches, or
// YUV4MPEG2), a chain of up to three filters with bounded parameters and
// the export; the rest is the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cli.h"
#include "tests/fuzz/standard_input.h"

namespace {

// The input's bytes, consumed from the front.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int next(int modulo)
    {
        if (size_ == 0)
            return 0;
        --size_;
        return *data_++ % modulo;
    }
    const std::uint8_t* rest() const { return data_; }
    std::size_t rest_size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A filter with its parameters, values kept small enough that a plan never
// needs much memory.
std::string filter(Bytes& in)
{
    switch (in.next(6)) {
    case 0:
        return "vivezave:depth=" + std::to_string(2 + in.next(4)) + ",cine_depth=" + std::to_string(in.next(6)) +
               ",noise=" + std::to_string(in.next(20)) + ",debug=" + std::to_string(in.next(2)) +
               ",post=" + std::to_string(in.next(2)) + ",decimate=" + std::to_string(in.next(2));
    case 1:
        return "dodavorad:denoise=" + std::to_string(in.next(33)) + ",level=" + std::to_string(in.next(40) - 1) +
               ",level_c=" + std::to_string(in.next(20) - 1) + ",depth=" + std::to_string(in.next(4)) +
               ",depth_first=" + std::to_string(in.next(2)) + ",demo=" + std::to_string(in.next(2)) +
               ",debug=" + std::to_string(in.next(2));
    case 2:
        return "rodizirer:mode=" + std::to_string(in.next(4)) + ",noise=" + std::to_string(in.next(30)) +
               ",motion=" + std::to_string(in.next(20)) + ",force=" + std::to_string(in.next(2)) +
               ",min_ill=" + std::to_string(in.next(5)) + ",grow_mask=" + std::to_string(in.next(5)) +
               ",debug=" + std::to_string(in.next(2));
    case 3: return "reil:il=" + std::to_string(in.next(2));
    case 4: return "timecode@" + std::to_string(1 + in.next(4)) + "-" + std::to_string(3 + in.next(8));
    default: return "dodavorad@2-" + std::to_string(2 + in.next(6));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    const int width = 2 * (2 + in.next(31));   // 4 ... 64
    const int height = 4 * (1 + in.next(16));  // 4 ... 64
    // Raw frames of the chosen size, or a YUV4MPEG2 stream whose header
    // the rest of the input holds.
    const bool raw = in.next(4) != 0;
    std::string import = raw ? "420p:w=" + std::to_string(width) + ",h=" + std::to_string(height) +
                                   ",il=" + std::to_string(in.next(2)) + ",mpeg1=" + std::to_string(in.next(2))
                             : "y4m:il=" + std::to_string(in.next(3) - 1);
    std::vector<std::string> args = {"dulm", "-i", import};
    for (int filters = in.next(4); filters > 0; --filters) {
        args.push_back("-f");
        args.push_back(filter(in));
    }
    args.push_back("-o");
    switch (in.next(5)) {
    case 0: args.push_back("null"); break;
    case 1: args.push_back("probe"); break;
    case 2: args.push_back("y4m:mpeg1=" + std::to_string(in.next(3) - 1)); break;
    default: args.push_back("420p:mpeg1=" + std::to_string(in.next(2))); break;
    }

    if ((!raw && fuzz::declares_large_frames(in.rest(), in.rest_size())) ||
        !fuzz::feed_standard_input(in.rest(), in.rest_size()))
        return 0;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    dulm_main(static_cast<int>(args.size()), argv.data());
    return 0;
}

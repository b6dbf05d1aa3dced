// dulm with the kernel tables switched to a given level, for the tests:
//   dulm_at_level LEVEL [dulm arguments ...]
// Exit status 3 when this processor can't run LEVEL.
#include <cstdio>
#include <cstring>

#include "core/cli.h"
#include "core/cpu.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dulm_at_level LEVEL [dulm arguments ...]\n");
        return 2;
    }
    bool chosen = false;
    for (const cpu::Level level : cpu::built_levels())
        if (std::strcmp(argv[1], cpu::level_name(level)) == 0)
            chosen = cpu::use_level(level);
    if (!chosen) {
        std::fprintf(stderr, "dulm_at_level: level %s is not runnable here\n", argv[1]);
        return 3;
    }
    // The level word stands where the program name stood.
    argv[1] = argv[0];
    return dulm_main(argc - 1, argv + 1);
}

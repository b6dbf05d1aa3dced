// dulm with the kernel tables switched to a given instruction set, for the
// tests:
//   dulm_at_isa ISA [dulm arguments ...]
// Exit status 3 when this processor can't run ISA.
#include <cstdio>
#include <cstring>

#include "core/cli.h"
#include "cpu/cpu.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dulm_at_isa ISA [dulm arguments ...]\n");
        return 2;
    }
    bool chosen = false;
    for (const cpu::Isa isa : cpu::built_isas())
        if (std::strcmp(argv[1], cpu::isa_name(isa)) == 0)
            chosen = cpu::use_isa(isa);
    if (!chosen) {
        std::fprintf(stderr, "dulm_at_isa: instruction set %s is not runnable here\n", argv[1]);
        return 3;
    }
    // The instruction set's name stands where the program name stood.
    argv[1] = argv[0];
    return dulm_main(argc - 1, argv + 1);
}

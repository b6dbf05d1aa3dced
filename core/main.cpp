#include "core/cli.h"
#include "core/interrupt.h"

int main(int argc, char** argv)
{
    const int status = dulm_main(argc, argv);
    // A run interrupted by a signal has flushed its output; now it ends as
    // the signal would have ended it, so that a shell running it in a
    // script sees the interruption too.
    if (const int signal = dulm_interrupted(); signal != 0)
        end_by_signal(signal);
    return status;
}

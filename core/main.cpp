#include "core/cli.h"

int main(int argc, char** argv)
{
    return dulm_main(argc, argv);
}

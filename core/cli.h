// The program entry: command line, help modes, chain build, run, exit status.
#pragma once

// Returns the exit status. Arguments are consumed in place: handled ones are
// blanked, so `argv` is modified.
int dulm_main(int argc, char** argv);

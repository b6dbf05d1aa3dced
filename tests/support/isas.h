// Running code at every instruction set this processor has.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cpu/cpu.h"

namespace testing_isas {

// The built instruction sets the processor runs, generic first.
std::vector<cpu::Isa> runnable();

// The built instruction sets it lacks (reported as skipped by name).
std::vector<cpu::Isa> missing();

// Runs `body` once per runnable instruction set with the kernel tables
// switched to it; the best one is active again afterwards.
void for_each(const std::function<void(cpu::Isa)>& body);

// " at <instruction set>", for failure messages.
std::string at(cpu::Isa isa);

}  // namespace testing_isas

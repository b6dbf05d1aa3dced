// Running code at every kernel level this processor has.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/cpu.h"

namespace testing_levels {

// The built levels the processor runs, generic first.
std::vector<cpu::Level> runnable();

// The built levels it lacks (reported as skipped by name).
std::vector<cpu::Level> missing();

// Runs `body` once per runnable level with the kernel tables switched to it;
// the best level is active again afterwards.
void for_each(const std::function<void(cpu::Level)>& body);

// " at <level>", for failure messages.
std::string at(cpu::Level level);

}  // namespace testing_levels

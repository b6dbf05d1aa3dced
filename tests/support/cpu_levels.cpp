/*
 * Splits the built kernel levels by whether this processor supports them, and runs a test body
 * once at each supported level.
 */
#include "tests/support/cpu_levels.h"

namespace testing_levels {

std::vector<cpu::Level> runnable()
{
    std::vector<cpu::Level> levels;
    for (const cpu::Level level : cpu::built_levels())
        if (cpu::processor_has(level))
            levels.push_back(level);
    return levels;
}

std::vector<cpu::Level> missing()
{
    std::vector<cpu::Level> levels;
    for (const cpu::Level level : cpu::built_levels())
        if (!cpu::processor_has(level))
            levels.push_back(level);
    return levels;
}

void for_each(const std::function<void(cpu::Level)>& body)
{
    struct Restore {
        // The destructor restores the best level even when body throws, so later tests run with
        // the default tables.
        ~Restore() { cpu::use_level(cpu::best_level()); }
    } restore;
    for (const cpu::Level level : runnable()) {
        cpu::use_level(level);
        body(level);
    }
}

std::string at(cpu::Level level)
{
    return std::string(" at ") + cpu::level_name(level);
}

}  // namespace testing_levels

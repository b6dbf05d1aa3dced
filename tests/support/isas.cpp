/*
 * Sorts the build's instruction sets by whether this processor has them, and runs a body once per
 * runnable set by switching the kernel tables with cpu::use_isa.
 */
#include "tests/support/isas.h"

namespace testing_isas {

std::vector<cpu::Isa> runnable()
{
    std::vector<cpu::Isa> isas;
    for (const cpu::Isa isa : cpu::built_isas())
        if (cpu::processor_has(isa))
            isas.push_back(isa);
    return isas;
}

std::vector<cpu::Isa> missing()
{
    std::vector<cpu::Isa> isas;
    for (const cpu::Isa isa : cpu::built_isas())
        if (!cpu::processor_has(isa))
            isas.push_back(isa);
    return isas;
}

void for_each(const std::function<void(cpu::Isa)>& body)
{
    struct Restore {
        // Runs on every exit from for_each, a throwing body included, so later tests get the best
        // set back.
        ~Restore() { cpu::use_isa(cpu::best_isa()); }
    } restore;
    for (const cpu::Isa isa : runnable()) {
        cpu::use_isa(isa);
        body(isa);
    }
}

std::string at(cpu::Isa isa)
{
    return std::string(" at ") + cpu::isa_name(isa);
}

}  // namespace testing_isas

// Kernel families and the cascade that fills their tables.
//
// A kernel family is one table of function pointers (`<family>/dsp.h`), the
// generic reference of every entry (`<family>/kernels.h`, written into the
// table by `<family>/dsp.cpp`) and, per instruction set, the entries it has
// versions of its own for (`x86/<family>_<isa>.cpp`,
// `arm/<family>_neon.cpp`). The family describes itself by a class:
//
//   struct CombKernels {
//       using Table = CombDsp;
//       static void generic(Table& dsp);  // writes every entry
//       struct Avx2 : cpu::Entries<&Table::count_comb_row> {
//           static void write(Table& dsp);  // writes the listed entries
//       };
//   };
//
// with a member `Avx2`, `Avx512` or `Neon` only for the instruction sets
// that have versions of their own. The cascade runs the generic writer,
// then each instruction set of the architecture from the lowest up to the
// active one: each overwrites only its own entries and inherits the others
// from the one below it. Writers of another architecture are never
// referred to, so their files need not be built.
#pragma once

#include <cstddef>
#include <utility>

#include "cpu/cpu.h"

namespace cpu {

// The entries an instruction set writes in its family's table, named by
// pointers to the table's members. The kernel check holds every
// instruction set to its list: each listed entry is installed at that
// instruction set and is not the generic one, and nothing else is written.
template <auto... Members>
struct Entries {
    static constexpr std::size_t count = sizeof...(Members);

    // Calls body.template operator()<Member>() for every listed entry.
    template <typename Body>
    static void for_each(Body&& body)
    {
        (body.template operator()<Members>(), ...);
    }

    // The listed entries of `from` into `to`.
    template <typename Table>
    static void copy(const Table& from, Table& to)
    {
        ((to.*Members = from.*Members), ...);
    }
};

// Whether `Family` has versions of its own at instruction set `I`.
template <class Family, Isa I>
constexpr bool has_own()
{
    if constexpr (I == Isa::avx2)
        return requires { &Family::Avx2::write; };
    else if constexpr (I == Isa::avx512)
        return requires { &Family::Avx512::write; };
    else if constexpr (I == Isa::neon)
        return requires { &Family::Neon::write; };
    else
        return false;
}

// The writer and list of entries of `Family` at instruction set `I`, where
// has_own<Family, I>().
template <class Family, Isa I>
struct Own;

template <class Family>
struct Own<Family, Isa::avx2> : Family::Avx2 {};

template <class Family>
struct Own<Family, Isa::avx512> : Family::Avx512 {};

template <class Family>
struct Own<Family, Isa::neon> : Family::Neon {};

// Calls body.template operator()<I>() for every instruction set I of this
// architecture, lowest first.
template <typename Body>
void for_each_architecture_isa(Body&& body)
{
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (body.template operator()<kArchitectureIsas[K]>(), ...);
    }(std::make_index_sequence<kArchitectureIsas.size()>{});
}

// The cascade: the family's table as it runs at instruction set `isa`.
template <class Family>
void fill(typename Family::Table& table, Isa isa)
{
    Family::generic(table);
    for_each_architecture_isa([&]<Isa I>() {
        if constexpr (has_own<Family, I>()) {
            if (includes(isa, I))
                Own<Family, I>::write(table);
        }
    });
}

// The family's table for the active instruction set, filled again when the
// active instruction set changes.
template <class Family>
const typename Family::Table& table_for_active_isa()
{
    static typename Family::Table table{};
    static bool filled = false;
    static Isa filled_for = Isa::generic;
    const Isa isa = active_isa();
    if (!filled || filled_for != isa) {
        fill<Family>(table, isa);
        filled = true;
        filled_for = isa;
    }
    return table;
}

}  // namespace cpu

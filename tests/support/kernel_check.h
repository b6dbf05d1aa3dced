// The kernel check's shared steps. Every family's check runs each entry of
// the table an instruction set gets against the generic entry, with the
// same input and outputs of its own (call_and_compare), and holds every
// instruction set to the list of entries it claims (claims_hold).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "cpu/dispatch.h"

namespace kernel_check {

using Bytes = std::vector<std::uint8_t>;

// Widths around every vector size (16 to 64 bytes, 8 to 32 16-bit lanes),
// the resampler's strips of 1024 and a wide row.
inline const std::vector<int> kWidths = {1,  2,  3,  5,  7,  8,  9,   15,  16,  17,   31,  32,
                                         33, 47, 63, 64, 65, 66, 95, 127, 129, 1025, 2101};

// Cartoon-like random input: flat runs with small wobble and hard edges,
// and now and then anything, so that every branch of the rules is taken.
class Input {
public:
    Bytes bytes(std::size_t n, int wobble = 12)
    {
        Bytes v(n);
        int base = static_cast<int>(rng_() % 256);
        for (auto& x : v) {
            const unsigned pick = rng_() % 16;
            if (pick == 0)
                base = static_cast<int>(rng_() % 256);
            const int value = pick == 1 ? static_cast<int>(rng_() % 256)
                                        : base + static_cast<int>(rng_() % static_cast<unsigned>(2 * wobble + 1)) -
                                              wobble;
            x = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
        return v;
    }

    // Bytes of which about one in `one_in` is 0, the others `value`.
    Bytes marks(std::size_t n, unsigned one_in, std::uint8_t value)
    {
        Bytes v(n);
        for (auto& x : v)
            x = rng_() % one_in == 0 ? 0 : value;
        return v;
    }

    unsigned next() { return static_cast<unsigned>(rng_()); }

private:
    std::mt19937 rng_{2024};
};

// One width of kWidths with one wobble of the input.
struct RowCase {
    int width;
    std::size_t bytes;  // the width as a size
    int wobble;

    // "ENTRY width W wobble V", for failure messages.
    std::string where(const char* entry) const
    {
        return std::string(entry) + " width " + std::to_string(width) + " wobble " + std::to_string(wobble);
    }
};

// Calls body(row_case) for every width of kWidths and every wobble, until
// a check fails.
template <typename Body>
void for_each_width(std::initializer_list<int> wobbles, Body&& body)
{
    for (const int width : kWidths) {
        for (const int wobble : wobbles) {
            body(RowCase{width, static_cast<std::size_t>(width), wobble});
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// At most this many characters of a result go into a failure message.
inline constexpr std::size_t kShownResult = 400;

// One family's generic table and the table an instruction set gets.
template <class Family>
class Tables {
public:
    using Table = typename Family::Table;

    explicit Tables(cpu::Isa isa) : isa_(isa)
    {
        cpu::fill<Family>(generic_, cpu::Isa::generic);
        cpu::fill<Family>(checked_, isa);
    }

    // Runs `call(table, fill)` with the generic table and with the checked
    // one; `call` makes its own outputs each time, fresh ones filled with
    // `fill` (which differs between the two, so that a byte left unwritten
    // shows), and returns what the entry gave: its return value and
    // outputs. Both must be equal.
    template <typename Call>
    ::testing::AssertionResult call_and_compare(const std::string& what, Call&& call) const
    {
        const auto expected = call(generic_, kGenericFill);
        const auto got = call(checked_, kCheckedFill);
        if (got == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << " at " << cpu::isa_name(isa_) << " differs from generic:\n  "
                                             << shown(got) << "\n  expected " << shown(expected);
    }

private:
    static constexpr std::uint8_t kGenericFill = 0x00;
    static constexpr std::uint8_t kCheckedFill = 0xA5;

    template <typename T>
    static std::string shown(const T& value)
    {
        std::string text = ::testing::PrintToString(value);
        if (text.size() > kShownResult)
            text = text.substr(0, kShownResult) + " ...";
        return text;
    }

    cpu::Isa isa_;
    Table generic_{};
    Table checked_{};
};

// The name of a table entry, for messages: the compiler's own spelling of
// the member pointer (GCC: "... [with auto Member = &ns::Table::entry; ...]",
// Clang: "... [Member = &ns::Table::entry]").
template <auto Member>
std::string entry_name()
{
    const std::string signature = __PRETTY_FUNCTION__;
    const std::size_t from = signature.find('&');
    const std::size_t to = signature.find_first_of(";]", from);
    return from == std::string::npos ? signature : signature.substr(from + 1, to - from - 1);
}

// Holds every instruction set of the family that this architecture has to
// the entries it claims: its writer puts a version of its own into each
// listed entry and touches no other, and the cascade installs each listed
// entry at that instruction set. Needs no processor support: nothing runs.
template <class Family>
void claims_hold()
{
    using Table = typename Family::Table;
    Table generic{};
    cpu::fill<Family>(generic, cpu::Isa::generic);
    cpu::for_each_architecture_isa([&]<cpu::Isa I>() {
        if constexpr (cpu::has_own<Family, I>()) {
            using Own = cpu::Own<Family, I>;
            const std::string isa = cpu::isa_name(I);
            Table written = generic;
            Own::write(written);
            Table installed{};
            cpu::fill<Family>(installed, I);
            Own::for_each([&]<auto Member>() {
                EXPECT_NE(written.*Member, generic.*Member)
                    << isa << " lists " << entry_name<Member>() << " but does not write a version of its own";
                EXPECT_EQ(installed.*Member, written.*Member)
                    << isa << " lists " << entry_name<Member>() << " but the cascade does not install it there";
            });
            Table others = written;
            Own::copy(generic, others);
            EXPECT_TRUE(others == generic) << isa << " writes entries it does not list";
        }
    });
}

// The check of each family runs once per instruction set the build has
// (TEST_P(KernelCheck, ...); instantiated in every_family.cpp), skipped by
// name where the processor lacks it.
class KernelCheck : public ::testing::TestWithParam<cpu::Isa> {
protected:
    void SetUp() override
    {
        if (!cpu::processor_has(GetParam()))
            GTEST_SKIP() << cpu::isa_name(GetParam()) << ": this processor lacks it";
    }

    cpu::Isa isa() const { return GetParam(); }
    Input input;
};

}  // namespace kernel_check

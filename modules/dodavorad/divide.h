// Rounded averages of a few samples without a division per pixel.
#pragma once

#include <array>
#include <cstdint>

namespace dodavorad {

// floor(n / d) == (n * kReciprocal[d]) >> 16 for 0 <= n <= 2300, 1 <= d <= 9
// (sums of at most nine 8-bit samples plus half the count).
inline constexpr std::array<std::int32_t, 10> kReciprocal = {0, 65536, 32768, 21846, 16384, 13108, 10923, 9363, 8192, 7282};
inline constexpr int kReciprocalShift = 16;
inline constexpr int kReciprocalMaxCount = 9;
inline constexpr int kReciprocalMaxSum = 2300;

constexpr bool reciprocals_are_exact()
{
    for (int d = 1; d <= kReciprocalMaxCount; ++d)
        for (int n = 0; n <= kReciprocalMaxSum; ++n)
            if (((n * kReciprocal[d]) >> kReciprocalShift) != n / d)
                return false;
    return true;
}
static_assert(reciprocals_are_exact());

// The same division as a 16-bit high multiply, for vector kernels that look
// the factor up per lane by the count (hence 32 entries, one 16-bit lane
// each): floor(n / d) == (2n x kHalfReciprocal[d]) >> 16 for the same n and
// d. Halving keeps the factor for d = 1 within 16 bits.
inline constexpr std::array<std::uint16_t, 32> kHalfReciprocal = {0,    32768, 16384, 10923, 8192,
                                                                  6554, 5462,  4682,  4096,  3641};

constexpr bool half_reciprocals_are_exact()
{
    for (int d = 1; d <= kReciprocalMaxCount; ++d)
        for (int n = 0; n <= kReciprocalMaxSum; ++n)
            if (((2 * n * kHalfReciprocal[static_cast<std::size_t>(d)]) >> 16) != n / d)
                return false;
    return true;
}
static_assert(half_reciprocals_are_exact());

// (sum + count / 2) / count, for count 1 ... 9.
constexpr int rounded_mean(int sum, int count)
{
    return ((sum + count / 2) * kReciprocal[count]) >> kReciprocalShift;
}

}  // namespace dodavorad

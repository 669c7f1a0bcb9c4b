// SPDX-License-Identifier: GPL-2.0-or-later
#include "Random.h"

#include <chrono>

namespace pellarino {

std::int32_t TRandom::Draw(std::int32_t n)
{
    if (n <= 0)
        return 0;
    return std::uniform_int_distribution<std::int32_t>(0, n - 1)(FEngine);
}

std::uint32_t MillisecondsSinceMidnightUtc()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(sinceMidnight).count());
}

} // namespace pellarino

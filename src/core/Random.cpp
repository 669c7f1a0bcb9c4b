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

void TRandom::Discard(std::int64_t, std::int32_t)
{
    // Nothing to do: discarded results are never looked at, and the draws after them are just as
    // uniform whether or not the engine stepped over them. Stepping would cost ~5 ns a draw,
    // 55 ms for a deal of the largest board with one picture.
}

std::uint32_t MillisecondsSinceMidnightUtc()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(sinceMidnight).count());
}

} // namespace pellarino

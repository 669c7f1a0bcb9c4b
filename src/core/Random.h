// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <random>

namespace pellarino {

class IRandom {
public:
    virtual ~IRandom() = default;
    // Uniform in 0..n-1; 0 for n <= 0.
    virtual std::int32_t Draw(std::int32_t n) = 0;
    // Makes `count` draws for n whose results nobody looks at.
    virtual void Discard(std::int64_t count, std::int32_t n)
    {
        for (; count > 0; --count)
            Draw(n);
    }
    virtual void Seed(std::uint32_t) {}
};

class TRandom final : public IRandom {
public:
    void Seed(std::uint32_t seed) override { FEngine.seed(seed); }
    std::int32_t Draw(std::int32_t n) override;
    void Discard(std::int64_t count, std::int32_t n) override;

private:
    std::mt19937 FEngine{0};
};

// Milliseconds since midnight UTC, the seed taken when the main window is created.
std::uint32_t MillisecondsSinceMidnightUtc();

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace pellarino {

// One step of the pauses of dealing and judging, made on the UI thread itself.
class IPause {
public:
    virtual ~IPause() = default;
    virtual void Step() = 0;
};

// Handles all pending events, then sleeps 500 ms; input arriving in the sleep waits.
class TPause final : public IPause {
public:
    void Step() override;
};

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace pellarino {

// One step of the pauses of dealing and judging, made on the UI thread itself.
class IPause {
public:
    virtual ~IPause() = default;
    virtual void Step() = 0;
};

// Handles all pending events, then waits 500 ms; the player's input arriving meanwhile waits
// until the next step (or until the judging is over). Everything else goes on during the wait:
// the cards are drawn, pictures arrive, and assistive technology gets its answers (a screen
// reader asks several questions in a row to read one card, each needing the window's thread).
class TPause final : public IPause {
public:
    void Step() override;

    static constexpr int kStepMs = 500;
};

} // namespace pellarino

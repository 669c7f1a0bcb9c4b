// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>

namespace pellarino {

// One step of the pauses of dealing and judging, made on the UI thread itself.
class IPause {
public:
    virtual ~IPause() = default;
    virtual void Step() = 0;
    // A step that ends as soon as done() holds: asked as it begins and whenever Wake is called
    // while it waits.
    virtual void StepUntil(const std::function<bool()>& done) = 0;
    // What a step waits for may have happened (a picture has arrived).
    virtual void Wake() = 0;
};

// Handles all pending events, then waits 500 ms; the player's input arriving meanwhile waits
// until the next step (or until the judging is over). Everything else goes on during the wait:
// the cards are drawn, pictures arrive, and assistive technology gets its answers (a screen
// reader asks several questions in a row to read one card, each needing the window's thread).
class TPause final : public IPause {
public:
    void Step() override;
    void StepUntil(const std::function<bool()>& done) override;
    void Wake() override;

    static constexpr int kStepMs = 500;

private:
    // The innermost StepUntil's check; a command run inside a step may wait in a step of its own.
    std::function<void()> FWake;
};

} // namespace pellarino

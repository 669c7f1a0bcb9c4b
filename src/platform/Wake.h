// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <memory>

namespace pellarino {

// Wakes the thread that made it, in that thread's event loop, from any thread: an eventfd read by
// a socket notifier (Windows: an event object and its notifier). ThreadSanitizer sees this
// hand-over (the write and the read are its release and acquire), unlike Qt's posted events and
// queued calls, which go through futexes inside Qt.
class TWake {
public:
    // woken runs on the making thread, in its event loop, after Wake; calls of Wake before it
    // runs are taken together.
    explicit TWake(std::function<void()> woken);
    ~TWake();
    TWake(const TWake&) = delete;
    TWake& operator=(const TWake&) = delete;

    // Any thread.
    void Wake();

private:
    struct TSignal;
    std::unique_ptr<TSignal> FSignal;
};

} // namespace pellarino

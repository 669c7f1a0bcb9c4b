// SPDX-License-Identifier: GPL-2.0-or-later
#include "Wake.h"

#include <QWinEventNotifier>

#include <stdexcept>
#include <windows.h>

namespace pellarino {

// Lets a thread run a function in another thread's event loop: Wake sets an event, and the
// notifier watching it calls the function in the thread that made the TWake, which must run an
// event loop.
struct TWake::TSignal {
    HANDLE Event = nullptr;
    std::unique_ptr<QWinEventNotifier> Notifier;
};

TWake::TWake(std::function<void()> woken) : FSignal(std::make_unique<TSignal>())
{
    // Auto-reset: the notifier's wait takes the signal, so wake-ups before it are one.
    FSignal->Event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!FSignal->Event)
        throw std::runtime_error("no event to wake a thread with");
    FSignal->Notifier = std::make_unique<QWinEventNotifier>(FSignal->Event);
    QObject::connect(FSignal->Notifier.get(), &QWinEventNotifier::activated, FSignal->Notifier.get(),
                     [woken = std::move(woken)] { woken(); });
}

TWake::~TWake()
{
    // The notifier waits on the event, so it goes before the handle is closed.
    FSignal->Notifier.reset();
    ::CloseHandle(FSignal->Event);
}

void TWake::Wake()
{
    ::SetEvent(FSignal->Event);
}

} // namespace pellarino

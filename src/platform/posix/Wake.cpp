// SPDX-License-Identifier: GPL-2.0-or-later
#include "Wake.h"

#include <QSocketNotifier>

#include <cstdint>
#include <stdexcept>

#include <sys/eventfd.h>
#include <unistd.h>

namespace pellarino {

// Wakes a Qt event loop through an eventfd: Wake adds to its counter, the notifier finds it
// readable, and the callback runs in the thread that made the notifier.
struct TWake::TSignal {
    int Fd = -1;
    std::unique_ptr<QSocketNotifier> Notifier;
};

TWake::TWake(std::function<void()> woken) : FSignal(std::make_unique<TSignal>())
{
    const int fd = FSignal->Fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        throw std::runtime_error("no eventfd to wake a thread with");
    FSignal->Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(FSignal->Notifier.get(), &QSocketNotifier::activated, FSignal->Notifier.get(), [fd, woken = std::move(woken)] {
        std::uint64_t count = 0;
        // Sets the counter back to zero: three wakes before this read give one call of woken. Left
        // unread, the notifier would fire again and again.
        [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
        woken();
    });
}

TWake::~TWake()
{
    // The notifier must stop watching the descriptor before it is closed.
    FSignal->Notifier.reset();
    ::close(FSignal->Fd);
}

void TWake::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FSignal->Fd, &one, sizeof one);
}

} // namespace pellarino

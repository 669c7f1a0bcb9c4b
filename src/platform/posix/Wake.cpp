// SPDX-License-Identifier: GPL-2.0-or-later
#include "Wake.h"

#include <QSocketNotifier>

#include <cstdint>
#include <stdexcept>

#include <sys/eventfd.h>
#include <unistd.h>

namespace pellarino {

TWake::TWake(std::function<void()> woken) : FFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (FFd < 0)
        throw std::runtime_error("no eventfd to wake a thread with");
    FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this, woken = std::move(woken)] {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(FFd, &count, sizeof count);
        woken();
    });
}

TWake::~TWake()
{
    FNotifier.reset();
    ::close(FFd);
}

void TWake::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FFd, &one, sizeof one);
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace pellarino {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// A self-pipe rather than a TWake: the handler may touch nothing but a sig_atomic_t and call
// write(), and the byte it writes says which signal came, which an eventfd's counter cannot.
// Written by the constructor before the handlers are installed, read by the handler only.
volatile std::sig_atomic_t gWriteEnd = -1;
// Set by the handler; a signal that finds it set ends the program.
volatile std::sig_atomic_t gReceived = 0;

// Only async-signal-safe calls here: write, signal, raise.
extern "C" void OnTerminationSignal(int signal)
{
    if (gReceived) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gReceived = 1;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // The pipe is non-blocking; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

struct TTerminationSignals::TWatch {
    int Pipe[2] = {-1, -1};
};

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent), FWatch(std::make_unique<TWatch>())
{
    if (gWriteEnd != -1)
        throw std::logic_error("termination signals are already watched");
    int* const pipe = FWatch->Pipe;
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("no pipe for the termination signals");
    gReceived = 0;
    gWriteEnd = pipe[1];
    auto* notifier = new QSocketNotifier(pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, pipe] {
        unsigned char byte = 0;
        // Drained whole: one wake-up per signal is enough, the rest are repeats.
        int last = 0;
        while (::read(pipe[0], &byte, 1) == 1)
            last = byte;
        if (last != 0)
            emit Received(last);
    });

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls of the rest of the program go on as if nothing happened.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals()
{
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    gWriteEnd = -1;
    ::close(FWatch->Pipe[0]);
    ::close(FWatch->Pipe[1]);
}

} // namespace pellarino

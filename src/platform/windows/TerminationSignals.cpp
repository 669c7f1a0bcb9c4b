// SPDX-License-Identifier: GPL-2.0-or-later
#include "TerminationSignals.h"

#include <QWinEventNotifier>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <windows.h>

namespace pellarino {

// Windows has no termination signals. What comes closest reaches a program started from a
// console: Ctrl+C, Ctrl+Break and the console window being closed. The console's handler runs
// on a thread of its own; it records which came and sets an event, which the event loop
// watches. The end of the desktop session reaches the window through Qt's session request.

namespace {

// Written by the constructor before the handler is installed.
HANDLE gEvent = nullptr;
std::atomic<int> gSignal{0};
std::atomic<bool> gReceived{false};

BOOL WINAPI OnConsoleControl(DWORD control)
{
    const int signal = control == CTRL_C_EVENT ? SIGINT : control == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM;
    // A second one while the first is being answered ends the program at once, as elsewhere.
    if (gReceived.exchange(true))
        ::ExitProcess(128 + signal);
    gSignal = signal;
    ::SetEvent(gEvent);
    // The console's closing ends the process when this returns: give the program the time
    // Windows allows to save and end by itself.
    if (control == CTRL_CLOSE_EVENT || control == CTRL_LOGOFF_EVENT || control == CTRL_SHUTDOWN_EVENT)
        ::Sleep(5000);
    return TRUE;
}

} // namespace

struct TTerminationSignals::TWatch {
    QWinEventNotifier* Notifier = nullptr;
};

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent), FWatch(std::make_unique<TWatch>())
{
    if (gEvent)
        throw std::logic_error("termination signals are already watched");
    gEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!gEvent)
        throw std::runtime_error("no event for the termination signals");
    gReceived = false;
    FWatch->Notifier = new QWinEventNotifier(gEvent, this);
    connect(FWatch->Notifier, &QWinEventNotifier::activated, this, [this] { emit Received(gSignal.load()); });
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TTerminationSignals::~TTerminationSignals()
{
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    delete FWatch->Notifier;
    ::CloseHandle(gEvent);
    gEvent = nullptr;
}

} // namespace pellarino

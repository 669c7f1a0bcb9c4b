// SPDX-License-Identifier: GPL-2.0-or-later
#include "CrashReport.h"

#include <array>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLARINO_SANITIZER
#endif

namespace pellarino {

namespace {

// Under a sanitizer its own report of these signals is left in place.
[[maybe_unused]] constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void Write(const char* text)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

// The number without the C library's formatting, which is not safe here.
void WriteNumber(int value)
{
    char digits[16];
    char* end = digits + sizeof digits;
    char* at = end;
    *--at = '\0';
    unsigned number = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        *--at = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0 && at > digits);
    Write(at);
}

extern "C" void OnFatalSignal(int signal)
{
    Write("Pellarino ist abgestürzt (Signal ");
    WriteNumber(signal);
    Write(", ");
    Write(sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
    Write("). Aufrufkette:\n");
    void* frames[64];
    const int count = ::backtrace(frames, static_cast<int>(std::size(frames)));
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // The default course: the process ends by this signal, with a core file where kept.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

void InstallCrashReport()
{
#ifndef PELLARINO_SANITIZER
    // The first backtrace loads the unwinder, which is no business of a signal handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);
    // A stack of its own: a crash by stack overflow has none left. Lives as long as the process.
    static std::array<char, 64 * 1024> alternate;
    stack_t stack{};
    stack.ss_sp = alternate.data();
    stack.ss_size = alternate.size();
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (const int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
#endif
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "CrashReport.h"

#include <windows.h>

namespace pellarino {

namespace {

void Write(const char* text)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(::lstrlenA(text)), &written, nullptr);
}

// An exception no one caught: a German line with its code and address on standard error, then
// Windows' own course (its error report, the process ends).
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception)
{
    char line[160];
    ::wsprintfA(line, "Pellarino ist abgest\xC3\xBCrzt (Ausnahme 0x%08lX an 0x%p).\n",
                static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                exception->ExceptionRecord->ExceptionAddress);
    Write(line);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void InstallCrashReport()
{
    ::SetUnhandledExceptionFilter(OnUnhandledException);
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <windows.h>

namespace pellarino {

// A handle, closed when it goes out of scope. INVALID_HANDLE_VALUE (what CreateFile gives on a
// failure) and null (what most other calls give) both count as none.
class THandle {
public:
    explicit THandle(HANDLE handle = nullptr) : FHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~THandle() { Close(); }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return FHandle; }
    bool Valid() const { return FHandle != nullptr; }
    // Where a call that gives a handle through a pointer puts it.
    HANDLE* Put()
    {
        Close();
        return &FHandle;
    }
    // Gives the handle up without closing it.
    HANDLE Release()
    {
        const HANDLE handle = FHandle;
        FHandle = nullptr;
        return handle;
    }
    // Closes the handle held, and holds handle instead.
    void Reset(HANDLE handle = nullptr)
    {
        Close();
        FHandle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }
    // Closes the handle; false when the system reports a failure (a write it could not finish).
    bool Close()
    {
        const bool closed = !FHandle || ::CloseHandle(FHandle);
        FHandle = nullptr;
        return closed;
    }

private:
    HANDLE FHandle;
};

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "TemporaryFile.h"

namespace pellarino {

// Writes the bytes to a new file in the user's temporary folder and returns its handle, rewound to
// the start, which the caller must close.
HANDLE TemporaryFileWith(const std::string& bytes, bool inheritable)
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    // With 0 as its number, GetTempFileNameW picks a free name and creates the file itself, so
    // CREATE_ALWAYS below opens one that exists.
    if (!::GetTempPathW(MAX_PATH + 1, folder) || !::GetTempFileNameW(folder, L"pel", 0, name))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      inheritable ? &inherit : nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    DWORD written = 0;
    // A size beyond a DWORD is cut by the cast and caught by the comparison: 4 GiB + 5 bytes would
    // write 5.
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written != bytes.size() ||
        ::SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) {
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

} // namespace pellarino

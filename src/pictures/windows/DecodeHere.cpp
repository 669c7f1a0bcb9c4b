// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureDecoding.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace pellarino {

const char* const kDecoderHelperName = "pellarino-decoder.exe";

// Windows decodes in the game's own process for now: the decoders are linked into it.
TDecodeAnswer DecodeFile(const TPictureFile& file, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    return RunDecodeTask(file.Fd(), file.Size(), task, cancel);
}

TDecodeAnswer DecodeBytes(const std::string& bytes, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    // A temporary file that goes when it is closed: the decoders read open files.
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    TDecodeAnswer answer;
    answer.Failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::Other, {});
    if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, L"pel", 0, name))
        return answer;
    const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return answer;
    DWORD written = 0;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
        return answer;
    }
    if (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size())
        answer = RunDecodeTask(fd, static_cast<long long>(bytes.size()), task, cancel);
    ::_close(fd);
    return answer;
}

void SetDecoderHelperPath(std::string) {}

void SetDecoderDeadline(int) {}

void PrepareDecoderHelpers() {}

void WarmDecoderHelpers() {}

} // namespace pellarino

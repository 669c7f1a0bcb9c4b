// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecoderProcess.h"

#include "DecoderPipe.h"
#include "FileSystem.h"
#include "Limits.h"
#include "PictureDecoding.h"
#include "SandboxedChild.h"
#include "TemporaryFile.h"
#include "Wide.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>

namespace pellarino {

const char* const kDecoderHelperName = "pellarino-decoder.exe";

std::string DefaultDecoderHelperPath()
{
    // Beside the game, as the metafile converter is.
    return ProgramFolder() + "\\" + kDecoderHelperName;
}

namespace {

void Close(HANDLE& handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    handle = nullptr;
}

} // namespace

// A helper process: started as every helper is (SandboxedChild.h) with one handle of the
// game's, its end of a named pipe made for it alone, whose value it gets on its command line.
// It opens no file: the game duplicates each picture file into it, read-only.
struct TDecoderProcess::TSystem {
    HANDLE Process = nullptr;
    HANDLE Job = nullptr;
    HANDLE Pipe = nullptr;  // the game's end, overlapped
    HANDLE Ready = nullptr; // set when an overlapped operation on Pipe completes
    std::string Frame;      // what an overlapped read fills
};

TDecoderProcess::TDecoderProcess(const std::string& path) : FSystem(std::make_unique<TSystem>())
{
    static std::atomic<unsigned> made{0};
    const std::wstring name = L"\\\\.\\pipe\\pellarino-decoder-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(made++) + L"-" + std::to_wstring(::GetTickCount64());
    TSystem& s = *FSystem;
    s.Ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s.Pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 1 << 16,
                                1 << 16, 0, nullptr);
    if (s.Pipe == INVALID_HANDLE_VALUE) {
        s.Pipe = nullptr;
        return;
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE theirs = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
    if (theirs == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = PIPE_READMODE_MESSAGE;
    ::SetNamedPipeHandleState(theirs, &mode, nullptr, nullptr);
    TChildStart start;
    start.Path = Wide(path);
    start.Arguments = std::to_wstring(reinterpret_cast<std::uintptr_t>(theirs));
    start.Inherited = {theirs};
    start.Memory = static_cast<SIZE_T>(kDecoderAddressSpace);
    TStartedChild started;
    if (StartSandboxedChild(start, started)) {
        s.Process = started.Process.Release();
        s.Job = started.Job.Release();
    }
    ::CloseHandle(theirs);
}

TDecoderProcess::~TDecoderProcess()
{
    End();
    Close(FSystem->Pipe);
    Close(FSystem->Ready);
    Close(FSystem->Job);
}

bool TDecoderProcess::Running() const
{
    return FSystem->Process != nullptr;
}

bool TDecoderProcess::Alive() const
{
    if (!FSystem->Process || ::WaitForSingleObject(FSystem->Process, 0) != WAIT_TIMEOUT)
        return false;
    // Nothing unasked waiting in the pipe.
    DWORD waiting = 0;
    return ::PeekNamedPipe(FSystem->Pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting == 0;
}

namespace {

enum class TIo { Done, Failed, Pending };

// Waits for an overlapped operation until it completes, the helper ends, the deadline passes or
// cancel turns true; one that does not complete is cancelled before its buffer may go.
TDecoderProcess::TWait Finish(HANDLE pipe, OVERLAPPED& operation, HANDLE process, DWORD& bytes,
                              std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel)
{
    using TWait = TDecoderProcess::TWait;
    TWait outcome = TWait::Answer;
    for (;;) {
        if (cancel && cancel->load()) {
            outcome = TWait::Cancelled;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            outcome = TWait::TimedOut;
            break;
        }
        const HANDLE both[2] = {operation.hEvent, process};
        // Cancelling is rare and not urgent: a look every 50 ms is enough.
        const DWORD woken = ::WaitForMultipleObjects(2, both, FALSE, static_cast<DWORD>(std::min<long long>(left, cancel ? 50 : left)));
        if (woken == WAIT_OBJECT_0) {
            return ::GetOverlappedResult(pipe, &operation, &bytes, FALSE) ? TWait::Answer : TWait::Gone;
        }
        if (woken != WAIT_TIMEOUT) {
            outcome = TWait::Gone;
            break;
        }
    }
    ::CancelIoEx(pipe, &operation);
    ::GetOverlappedResult(pipe, &operation, &bytes, TRUE);
    return outcome;
}

} // namespace

bool TDecoderProcess::Send(const std::string& message, int fd)
{
    TSystem& s = *FSystem;
    HANDLE inHelper = nullptr;
    const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    // Read-only whatever the game opened it for.
    if (!s.Process || file == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), file, s.Process, &inHelper, FILE_GENERIC_READ, FALSE, 0))
        return false;
    const std::string frame = wire::Framed(message, reinterpret_cast<std::uintptr_t>(inHelper));
    OVERLAPPED operation{};
    operation.hEvent = s.Ready;
    ::ResetEvent(s.Ready);
    DWORD written = 0;
    if (!::WriteFile(s.Pipe, frame.data(), static_cast<DWORD>(frame.size()), &written, &operation) &&
        ::GetLastError() != ERROR_IO_PENDING)
        return false;
    // The pipe's buffer takes a task whole; a helper that reads nothing is found out by the answer's deadline.
    const auto soon = std::chrono::steady_clock::now() + std::chrono::seconds(kDecoderDeadlineSeconds);
    return Finish(s.Pipe, operation, s.Process, written, soon, nullptr) == TWait::Answer && written == frame.size();
}

TDecoderProcess::TWait TDecoderProcess::Receive(std::string& message, TPassedPixels& pixels,
                                                std::chrono::steady_clock::time_point deadline,
                                                const std::atomic<bool>* cancel)
{
    TSystem& s = *FSystem;
    s.Frame.assign(sizeof(std::uint64_t) + sizeof(wire::TAnswer) + wire::kMaxText, '\0');
    OVERLAPPED operation{};
    operation.hEvent = s.Ready;
    ::ResetEvent(s.Ready);
    DWORD got = 0;
    TWait wait = TWait::Answer;
    if (!::ReadFile(s.Pipe, s.Frame.data(), static_cast<DWORD>(s.Frame.size()), &got, &operation)) {
        // A longer message (ERROR_MORE_DATA) is no answer of ours.
        wait = ::GetLastError() == ERROR_IO_PENDING ? Finish(s.Pipe, operation, s.Process, got, deadline, cancel) : TWait::Gone;
    }
    if (wait != TWait::Answer)
        return wait;
    s.Frame.resize(got);
    std::uint64_t handle = 0;
    if (!wire::Unframed(s.Frame, message, handle))
        return TWait::Gone;
    // The mapping is taken out of the helper (and closed there): only the game holds it then.
    HANDLE mine = nullptr;
    if (handle && ::DuplicateHandle(s.Process, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle)), ::GetCurrentProcess(),
                                    &mine, FILE_MAP_READ, FALSE, DUPLICATE_CLOSE_SOURCE))
        pixels.Handle = reinterpret_cast<std::intptr_t>(mine);
    return TWait::Answer;
}

void TDecoderProcess::End()
{
    TSystem& s = *FSystem;
    if (!s.Process)
        return;
    ::TerminateProcess(s.Process, 1);
    ::WaitForSingleObject(s.Process, 10000);
    Close(s.Process);
}

TPassedPixels::~TPassedPixels()
{
    if (Handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(Handle));
}

QImage MappedPicture(const wire::TAnswer& answer, TPassedPixels& passed)
{
    if (passed.Handle == -1 || !wire::SoundGeometry(answer))
        return QImage();
    const auto bytes = static_cast<SIZE_T>(answer.BytesPerLine) * static_cast<SIZE_T>(answer.Height);
    // A mapping smaller than the geometry needs is refused here by the system.
    void* pixels = ::MapViewOfFile(reinterpret_cast<HANDLE>(passed.Handle), FILE_MAP_READ, 0, 0, bytes);
    if (!pixels)
        return QImage();
    // The helper makes the section: one made with SEC_RESERVE maps all the same and faults on
    // the first read of a page it never committed. Every page is looked at before any is read.
    for (SIZE_T at = 0; at < bytes;) {
        MEMORY_BASIC_INFORMATION region{};
        if (!::VirtualQuery(static_cast<const char*>(pixels) + at, &region, sizeof region) || region.State != MEM_COMMIT ||
            region.RegionSize == 0) {
            ::UnmapViewOfFile(pixels);
            return QImage();
        }
        at = static_cast<SIZE_T>(static_cast<const char*>(region.BaseAddress) + region.RegionSize - static_cast<const char*>(pixels));
    }
    // Read only: a change of the picture copies it first. (The helper may still hold a view of
    // its own and change pixels under the game's eyes; that spoils the picture, nothing else.)
    return QImage(
        static_cast<const uchar*>(pixels), answer.Width, answer.Height, answer.BytesPerLine,
        static_cast<QImage::Format>(answer.Format), [](void* view) { ::UnmapViewOfFile(view); }, pixels);
}

long long MachineMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? static_cast<long long>(status.ullTotalPhys) : 0;
}

TDecodeAnswer DecodeBytes(const std::string& bytes, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    // A temporary file that goes when it is closed: the helper reads open files.
    TDecodeAnswer answer;
    answer.Failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::Other, {});
    answer.Failure->Format = task.Kind;
    const HANDLE file = TemporaryFileWith(bytes, false);
    if (file == INVALID_HANDLE_VALUE)
        return answer;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
        return answer;
    }
    answer = DecodeOpenFile(fd, static_cast<long long>(bytes.size()), task, cancel);
    ::_close(fd);
    return answer;
}

} // namespace pellarino

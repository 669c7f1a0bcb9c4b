// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileConverter.h"

#include "Limits.h"
#include "Handle.h"
#include "Wide.h"

#include <chrono>
#include <windows.h>

namespace pellarino {

const char* const kMetafileConverterName = "pellarino-metafile.exe";

namespace {

// The converter's limits, in place of the sandbox it has elsewhere: a job object that holds its
// memory and processor time, allows it no second process and ends it with the handle.
constexpr SIZE_T kConverterMemory = 512u << 20;
constexpr long long kConverterCpu100ns = 5LL * 10000000;

// The metafile as the converter's standard input: a temporary file written whole before the
// converter starts, deleted when the last handle closes.
HANDLE InputFile(const std::string& bytes)
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (!::GetTempPathW(MAX_PATH + 1, folder) || !::GetTempFileNameW(folder, L"pel", 0, name))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written != bytes.size() ||
        ::SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) {
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

} // namespace

TConvertResult RunMetafileConverter(const char* kind, const std::string& bytes, int timeoutMs, std::string& out,
                                    const std::atomic<bool>* cancel)
{
    out.clear();
    const std::wstring path = Wide(MetafileConverterPath());
    THandle input(InputFile(bytes));
    THandle reading;
    THandle writing;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!input.Get() || !::CreatePipe(reading.Put(), writing.Put(), &inherit, 1 << 16) ||
        !::SetHandleInformation(reading.Get(), HANDLE_FLAG_INHERIT, 0))
        return TConvertResult::Failed;
    THandle nul(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));

    THandle job(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME | JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart = kConverterCpu100ns;
    limits.ProcessMemoryLimit = kConverterMemory;
    if (!job.Get() || !::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return TConvertResult::Failed;

    // Only the three standard handles reach the converter, whichever thread opened others.
    HANDLE handed[3] = {input.Get(), writing.Get(), nul.Get()};
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::string listMemory(listSize, '\0');
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &listSize) ||
        !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed, sizeof handed, nullptr, nullptr))
        return TConvertResult::Failed;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.Get();
    startup.StartupInfo.hStdOutput = writing.Get();
    startup.StartupInfo.hStdError = nul.Get();
    startup.lpAttributeList = list;
    std::wstring commandLine = L"\"" + path + L"\" " + Wide(kind);
    // An environment of its own with only where Windows lies, which system libraries look up:
    // the converter reads nothing of the user's.
    wchar_t root[MAX_PATH] = L"C:\\Windows";
    ::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    std::wstring environment = L"SystemRoot=" + std::wstring(root);
    environment.push_back(L'\0');
    environment.push_back(L'\0');
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so it never runs without its limits.
    const bool started = ::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                                          environment.data(), nullptr, &startup.StartupInfo, &process);
    ::DeleteProcThreadAttributeList(list);
    if (!started)
        return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? TConvertResult::NoConverter : TConvertResult::Failed;
    THandle child(process.hProcess);
    THandle thread(process.hThread);
    if (!::AssignProcessToJobObject(job.Get(), child.Get())) {
        ::TerminateProcess(child.Get(), 1);
        return TConvertResult::Failed;
    }
    ::ResumeThread(thread.Get());
    writing.Reset();
    input.Reset();
    nul.Reset();

    // Read in short slices, so a conversion no longer wanted is called off promptly.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    TConvertResult result = TConvertResult::Ok;
    char buffer[65536];
    for (;;) {
        if (cancel && *cancel) {
            result = TConvertResult::Cancelled;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result = TConvertResult::TimedOut;
            break;
        }
        DWORD available = 0;
        if (!::PeekNamedPipe(reading.Get(), nullptr, 0, nullptr, &available, nullptr))
            break; // the converter closed its end
        if (available == 0) {
            ::Sleep(2);
            continue;
        }
        DWORD got = 0;
        if (!::ReadFile(reading.Get(), buffer, sizeof buffer < available ? sizeof buffer : available, &got, nullptr) || got == 0)
            break;
        // A drawing far beyond any picture the game would draw is not read to its end.
        if (out.size() + got > static_cast<std::size_t>(kMaxPictureBytes)) {
            result = TConvertResult::Failed;
            break;
        }
        out.append(buffer, got);
    }
    bool ended = false;
    if (result == TConvertResult::Ok) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        DWORD code = 1;
        ended = ::WaitForSingleObject(child.Get(), left > 0 ? static_cast<DWORD>(left) : 0) == WAIT_OBJECT_0 &&
                ::GetExitCodeProcess(child.Get(), &code) && code == 0;
    }
    // Closing the job ends the converter where it has not ended by itself.
    ::TerminateJobObject(job.Get(), 1);
    if (result == TConvertResult::Ok && (!ended || out.empty()))
        result = std::chrono::steady_clock::now() >= deadline ? TConvertResult::TimedOut : TConvertResult::Failed;
    if (result != TConvertResult::Ok)
        out.clear();
    return result;
}

} // namespace pellarino

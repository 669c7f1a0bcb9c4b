// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileRunner.h"

#include "Handle.h"
#include "Limits.h"
#include "Wide.h"

#include <atomic>
#include <cstring>
#include <windows.h>

namespace pellarino {

const char* const kMetafileConverterName = "pellarino-metafile.exe";

namespace {

// The converter's limits, in place of the sandbox it has elsewhere: a job object that holds its
// memory and processor time, allows it no second process and ends it with the handle.
constexpr SIZE_T kConverterMemory = 512u << 20;
constexpr long long kConverterCpu100ns = kMetafileCpuSeconds * 10000000LL;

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

// The converter's standard output: a named pipe of its own whose reading end is read with
// overlapped I/O, so a wait for output ends as soon as there is some (an anonymous pipe can only
// be looked at again and again). Only this program may connect: one instance, local only.
bool OutputPipe(THandle& reading, THandle& writing)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\pellarino-metafile-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++);
    reading.Reset(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 1 << 16,
                                     0, nullptr));
    if (!reading.Valid())
        return false;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    writing.Reset(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return writing.Valid();
}

class TWindowsConverter final : public IConverterProcess {
public:
    TWindowsConverter(THandle& job, THandle& child, THandle& output)
        : FJob(job.Release()), FChild(child.Release()), FOutput(output.Release()), FEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~TWindowsConverter() override
    {
        Kill();
        // The system writes into the buffer until a pending read is over.
        if (FPending && ::CancelIoEx(FOutput.Get(), &FRead)) {
            DWORD got = 0;
            ::GetOverlappedResult(FOutput.Get(), &FRead, &got, TRUE);
        }
    }

    TRead Read(std::string& out, int waitMs) override
    {
        if (!FEvent.Valid())
            return TRead::Failed;
        if (!FPending) {
            std::memset(&FRead, 0, sizeof FRead);
            FRead.hEvent = FEvent.Get();
            ::ResetEvent(FEvent.Get());
            if (!::ReadFile(FOutput.Get(), FBuffer, sizeof FBuffer, nullptr, &FRead) && ::GetLastError() != ERROR_IO_PENDING)
                return ::GetLastError() == ERROR_BROKEN_PIPE ? TRead::End : TRead::Failed;
            FPending = true;
        }
        if (::WaitForSingleObject(FEvent.Get(), static_cast<DWORD>(waitMs)) != WAIT_OBJECT_0)
            return TRead::Nothing;
        FPending = false;
        DWORD got = 0;
        if (!::GetOverlappedResult(FOutput.Get(), &FRead, &got, FALSE))
            return ::GetLastError() == ERROR_BROKEN_PIPE ? TRead::End : TRead::Failed;
        out.append(FBuffer, got);
        return TRead::Data;
    }

    bool Ended(int waitMs) override
    {
        DWORD code = 1;
        return ::WaitForSingleObject(FChild.Get(), static_cast<DWORD>(waitMs)) == WAIT_OBJECT_0 &&
               ::GetExitCodeProcess(FChild.Get(), &code) && code == 0;
    }

    void Kill() override
    {
        // Ends the converter where it has not ended by itself.
        if (FJob.Valid())
            ::TerminateJobObject(FJob.Get(), 1);
    }

private:
    THandle FJob;
    THandle FChild;
    THandle FOutput;
    THandle FEvent;
    OVERLAPPED FRead{};
    bool FPending = false;
    char FBuffer[65536];
};

} // namespace

std::unique_ptr<IConverterProcess> StartConverter(const std::string& converter, const std::vector<std::string>& arguments,
                                                  const std::string& bytes, TConvertResult& failure)
{
    failure = TConvertResult::Failed;
    const std::wstring path = Wide(converter);
    THandle input(InputFile(bytes));
    THandle reading;
    THandle writing;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!input.Valid() || !OutputPipe(reading, writing))
        return nullptr;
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
        return nullptr;

    // Only the three standard handles reach the converter, whichever thread opened others.
    HANDLE handed[3] = {input.Get(), writing.Get(), nul.Get()};
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::string listMemory(listSize, '\0');
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &listSize) ||
        !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed, sizeof handed, nullptr, nullptr))
        return nullptr;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.Get();
    startup.StartupInfo.hStdOutput = writing.Get();
    startup.StartupInfo.hStdError = nul.Get();
    startup.lpAttributeList = list;
    // Its arguments are the program's own (a kind and two numbers): none needs quoting.
    std::wstring commandLine = L"\"" + path + L"\"";
    for (const std::string& argument : arguments)
        commandLine += L" " + Wide(argument);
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
    if (!started) {
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            failure = TConvertResult::NoConverter;
        return nullptr;
    }
    THandle child(process.hProcess);
    THandle thread(process.hThread);
    if (!::AssignProcessToJobObject(job.Get(), child.Get())) {
        ::TerminateProcess(child.Get(), 1);
        return nullptr;
    }
    ::ResumeThread(thread.Get());
    // The converter holds its own copies; the output ends when it closes its end.
    return std::make_unique<TWindowsConverter>(job, child, reading);
}

} // namespace pellarino

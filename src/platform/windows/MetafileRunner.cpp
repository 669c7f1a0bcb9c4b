// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileRunner.h"

#include "Handle.h"
#include "Limits.h"
#include "SandboxedChild.h"
#include "TemporaryFile.h"
#include "Wide.h"

#include <atomic>
#include <cstring>
#include <windows.h>

namespace pellarino {

const char* const kMetafileConverterName = "pellarino-metafile.exe";

namespace {

// The converter's limits, in place of the filter it has elsewhere: the job every helper is
// started in (SandboxedChild.h) holds its memory and processor time.
constexpr SIZE_T kConverterMemory = 512u << 20;
constexpr long long kConverterCpu100ns = kMetafileCpuSeconds * 10000000LL;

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
    // The metafile as its standard input, written whole before it starts.
    THandle input(TemporaryFileWith(bytes, true));
    THandle reading;
    THandle writing;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!input.Valid() || !OutputPipe(reading, writing))
        return nullptr;
    THandle nul(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));

    TChildStart start;
    start.Path = path;
    // Its arguments are the program's own (a kind and two numbers): none needs quoting.
    for (const std::string& argument : arguments)
        start.Arguments += (start.Arguments.empty() ? L"" : L" ") + Wide(argument);
    // Only the three standard handles reach the converter, whichever thread opened others.
    start.Inherited = {input.Get(), writing.Get(), nul.Get()};
    start.Input = input.Get();
    start.Output = writing.Get();
    start.Error = nul.Get();
    // An environment of its own with only where Windows lies, which system libraries look up:
    // the converter reads nothing of the user's.
    wchar_t root[MAX_PATH] = L"C:\\Windows";
    ::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    std::wstring environment = L"SystemRoot=" + std::wstring(root);
    environment.push_back(L'\0');
    environment.push_back(L'\0');
    start.Environment = environment.c_str();
    start.Memory = kConverterMemory;
    start.Cpu100ns = kConverterCpu100ns;
    TStartedChild started;
    if (!StartSandboxedChild(start, started)) {
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            failure = TConvertResult::NoConverter;
        return nullptr;
    }
    THandle job(started.Job.Release());
    THandle child(started.Process.Release());
    // The converter holds its own copies; the output ends when it closes its end.
    return std::make_unique<TWindowsConverter>(job, child, reading);
}

} // namespace pellarino

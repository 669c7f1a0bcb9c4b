// SPDX-License-Identifier: GPL-2.0-or-later
#include "SandboxedChild.h"

// (after windows.h)
#include <sddl.h>

namespace pellarino {

namespace {

// Starts a helper process under limits that hold from its first instruction. StartSandboxedChild
// first gets a job from MakeJob and a token from RestrictedToken, and gives up before any process
// exists when either is missing. It then creates the child suspended, puts it in the job and only
// then resumes it. The job is handed back in started next to the process: closing its last handle
// kills the child, so the caller must keep it for as long as the helper is to run.
HANDLE MakeJob(const TChildStart& start)
{
    // Without security attributes the handle is not inheritable, so the child cannot keep its own
    // job open.
    THandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.Valid())
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                              JOB_OBJECT_LIMIT_ACTIVE_PROCESS | JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    // With one active process allowed, the helper cannot start another within the job.
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    limits.ProcessMemoryLimit = start.Memory;
    // The time counts in units of 100 ns and covers user mode only: 10 seconds are 100,000,000.
    // With 0 the flag stays off, so there is no limit.
    if (start.Cpu100ns > 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_TIME;
        limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart = start.Cpu100ns;
    }
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS | JOB_OBJECT_UILIMIT_EXITWINDOWS |
                             JOB_OBJECT_UILIMIT_GLOBALATOMS | JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                             JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS | JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
    // The memory, the time and the ending are what the game relies on: without them no helper
    // runs. The desktop's restrictions are not set by Wine and are taken where they are.
    if (!::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return nullptr;
    ::SetInformationJobObject(job.Get(), JobObjectBasicUIRestrictions, &ui, sizeof ui);
    return job.Release();
}

// The game's own token without its privileges, at low integrity; none where the system refuses
// either.
HANDLE RestrictedToken()
{
    THandle own;
    // The restricted token's handle gets the same access rights as this one, so what the later
    // steps need is asked for here: TOKEN_ADJUST_DEFAULT for setting the integrity level, the
    // others for duplicating the token and starting a process with it.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, own.Put()))
        return nullptr;
    THandle restricted;
    if (!::CreateRestrictedToken(own.Get(), DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0, nullptr, restricted.Put()))
        return nullptr;
    PSID low = nullptr;
    bool lowered = false;
    // S-1-16-4096 is the low integrity level. The SID is allocated by the system and goes back
    // through LocalFree whether or not the level could be set.
    if (::ConvertStringSidToSidW(L"S-1-16-4096", &low)) {
        TOKEN_MANDATORY_LABEL label{};
        label.Label.Attributes = SE_GROUP_INTEGRITY;
        label.Label.Sid = low;
        lowered = ::SetTokenInformation(restricted.Get(), TokenIntegrityLevel, &label, sizeof label + ::GetLengthSid(low)) != 0;
        ::LocalFree(low);
    }
    // A token that could not be lowered is not handed out, so the caller sees a refusal instead of
    // a helper at the game's own integrity.
    return lowered ? restricted.Release() : nullptr;
}

} // namespace

bool StartSandboxedChild(const TChildStart& start, TStartedChild& started, bool* refused)
{
    // Only a missing job or token turns this to true; the later failures return false and leave it
    // false.
    if (refused)
        *refused = false;
    started.Job.Reset(MakeJob(start));
    THandle token(RestrictedToken());
    if (!started.Job.Valid() || !token.Valid()) {
        if (refused)
            *refused = true;
        return false;
    }
    // The first call is expected to fail: it only reports in size how many bytes a list with one
    // attribute takes.
    SIZE_T size = 0;
    const auto count = static_cast<DWORD>(start.Inherited.size());
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> memory(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size))
        return false;
    // The attribute list keeps a pointer to this array, not a copy, so it must live until the
    // process is made and the list deleted.
    std::vector<HANDLE> inherited = start.Inherited;
    // An empty handle list is not a valid attribute. With no handles it is left out, and the count
    // > 0 below turns inheritance off altogether.
    const bool listed = count == 0 || ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                                                  count * sizeof(HANDLE), nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // The flag covers all three handles at once, so one that is not given is passed on as null.
    if (start.Input || start.Output || start.Error) {
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = start.Input;
        startup.StartupInfo.hStdOutput = start.Output;
        startup.StartupInfo.hStdError = start.Error;
    }
    startup.lpAttributeList = list;
    // The command line must be a writable buffer, as CreateProcessAsUserW may change it. The
    // quotes keep a path with spaces in one piece: C:\a b\h.exe with -x becomes "C:\a b\h.exe" -x.
    std::wstring command = L"\"" + start.Path + L"\"" + (start.Arguments.empty() ? L"" : L" " + start.Arguments);
    PROCESS_INFORMATION process{};
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT |
                        (start.Environment ? CREATE_UNICODE_ENVIRONMENT : 0);
    // The token is a restricted form of the caller's own, so no special privilege is needed to
    // start a process with it.
    const bool made = listed && ::CreateProcessAsUserW(token.Get(), start.Path.c_str(), command.data(), nullptr, nullptr, count > 0,
                                                       flags, const_cast<wchar_t*>(start.Environment), nullptr,
                                                       &startup.StartupInfo, &process);
    ::DeleteProcThreadAttributeList(list);
    if (!made)
        return false;
    THandle child(process.hProcess);
    THandle thread(process.hThread);
    // Outside its job it would run without its limits: then it never runs.
    if (!::AssignProcessToJobObject(started.Job.Get(), child.Get()) || ::ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) {
        ::TerminateProcess(child.Get(), 1);
        return false;
    }
    // Process is filled only once the child is running.
    started.Process.Reset(child.Release());
    return true;
}

} // namespace pellarino

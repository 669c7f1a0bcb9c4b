// SPDX-License-Identifier: GPL-2.0-or-later
// Pellarino.exe: prepares the user's game folder (%LOCALAPPDATA%\Pellarino), and runs the game
// there, waiting for it and ending with its exit code. The game itself takes no arguments and
// reads no environment; its game folder is the current directory.
#include "GameFolder.h"

#include <filesystem>
#include <string>
#include <windows.h>
#include <shlobj.h>

namespace fs = std::filesystem;
using namespace pellarino;

namespace {

// Finds the program's own folder and the user's data folder, has the game folder prepared, then
// starts the game with that folder as its current directory. The launcher stays until the game
// ends and passes its exit code on. Each failure on the way shows a message box and ends with code
// 1; the helpers signal theirs with an empty path.
std::wstring Wide(const std::string& utf8)
{
    // The first call only measures. The explicit length leaves out the terminator, so "ä", two
    // bytes in UTF-8, gives n = 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

int Fail(const std::wstring& message)
{
    ::MessageBoxW(nullptr, message.c_str(), L"Pellarino", MB_OK | MB_ICONERROR);
    return 1;
}

fs::path ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // A path that does not fit is cut off and n equals the buffer size, so only a smaller n is
        // complete. Otherwise the buffer doubles: 260, 520, 1040.
        if (n < path.size()) {
            path.resize(n);
            return fs::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// The user's local application data, where programs keep what is the user's own.
fs::path LocalAppData()
{
    // Freed on failure as well, as the call requires; CoTaskMemFree accepts null.
    PWSTR known = nullptr;
    fs::path folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &known)))
        folder = known;
    ::CoTaskMemFree(known);
    return folder;
}

std::wstring SystemMessage(DWORD error)
{
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer here, hence the cast and
    // the LocalFree. It stays null when no text is found, giving an empty message.
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = text ? text : L"";
    ::LocalFree(text);
    // System texts usually end in a full stop and a line break, and the caller adds its own full
    // stop: "Zugriff verweigert.\r\n" loses its last three characters.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return message;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const fs::path bin = ProgramFolder();
    if (bin.empty())
        return Fail(L"Der Ort des Programms lässt sich nicht bestimmen.");
    const fs::path game = bin / L"Programm" / L"pellarino.exe";
    const fs::path sample = bin / L"Beispiel";
    const fs::path base = LocalAppData();
    if (base.empty())
        return Fail(L"Der Ordner für die Daten des Benutzers lässt sich nicht bestimmen.");
    const fs::path folder = base / L"Pellarino";
    try {
        PrepareGameFolder(sample, folder);
    } catch (const EGameFolder& failure) {
        // The exception's text is UTF-8, while the message box takes UTF-16.
        return Fail(Wide(failure.what()));
    }
    // The quotes keep a path with spaces as one argument. CreateProcessW may write to this buffer,
    // so it must not be const.
    std::wstring commandLine = L"\"" + game.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(game.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &process))
        return Fail(L"Das Spiel " + game.wstring() + L" kann nicht gestartet werden: " + SystemMessage(::GetLastError()) + L".");
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Remains the result if the exit code cannot be read.
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    // The bits are kept: 0xC0000005 becomes -1073741819.
    return static_cast<int>(code);
}

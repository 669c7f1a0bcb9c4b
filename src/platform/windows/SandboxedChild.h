// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The one place where the game starts a helper that parses bytes from outside on Windows (the
// decoder helper, the metafile converter), so that what is made sure of here holds for every
// helper: never a copy of the game, started suspended with the game's token stripped of its
// privileges and lowered to low integrity (it writes nowhere the user's files are and reaches
// none of the game's windows; where the system refuses that, it is not started), inheriting
// exactly the handles given, no window, and resumed only once it is in a job of its own that
// ends it with the game, holds it to one process, its memory and processor time, ends it on an
// unhandled exception instead of showing a box, and keeps it from the desktop, the clipboard and
// other processes' handles.

#include "Handle.h"

#include <string>
#include <vector>
#include <windows.h>

namespace pellarino {

struct TChildStart {
    std::wstring Path;
    std::wstring Arguments;          // after the program's quoted path
    std::vector<HANDLE> Inherited;   // every handle it gets, standard ones included
    // Its standard handles, where it has them (all three, among Inherited).
    HANDLE Input = nullptr;
    HANDLE Output = nullptr;
    HANDLE Error = nullptr;
    // Its environment, a block of its own (null: the game's).
    const wchar_t* Environment = nullptr;
    SIZE_T Memory = 0;
    long long Cpu100ns = 0;          // 0: no limit
};

struct TStartedChild {
    THandle Process;
    THandle Job;
};

// False when it was not started; refused tells whether the system refused its restrictions.
bool StartSandboxedChild(const TChildStart& start, TStartedChild& started, bool* refused = nullptr);

} // namespace pellarino

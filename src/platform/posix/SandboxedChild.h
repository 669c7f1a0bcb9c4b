// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The one place where the game starts a helper that parses bytes from outside (the decoder
// helper, the metafile converter), so that what is made sure of here holds for every helper:
// never a fork of the game (posix_spawn), every signal at its default and none blocked, a
// session of its own (a Ctrl+C meant for the game does not reach it), standard error and any
// standard stream not given on /dev/null, exactly the descriptors given and no other of the
// game's (closed in the child, whichever thread opened them), and an environment of its own:
// LC_ALL=C, PATH, and where Qt finds its plugins and the sanitizers' options when the game has
// them. The helper sets its own limits and filter before it reads a byte (src/sandbox).

#include <string>
#include <sys/types.h>
#include <vector>

namespace pellarino {

struct TChildStart {
    std::string Path;
    std::vector<std::string> Arguments; // after the program's path
    int Input = -1;                     // its standard input (-1: /dev/null)
    int Output = -1;                    // its standard output (-1: /dev/null)
    int Channel = -1;                   // its descriptor 3 (-1: none)
};

// The helper's process, or -1 when it could not be started.
pid_t StartSandboxedChild(const TChildStart& start);

} // namespace pellarino

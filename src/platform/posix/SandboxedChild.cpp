// SPDX-License-Identifier: GPL-2.0-or-later
#include "SandboxedChild.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace pellarino {

// Builds the child's descriptors, signal state, arguments and environment as data, then hands them
// all to one posix_spawn call. The file actions run in the child in the order they are added here,
// so that order matters.
pid_t StartSandboxedChild(const TChildStart& start)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    const auto give = [&actions](int fd, int as, int flags) {
        if (fd >= 0)
            posix_spawn_file_actions_adddup2(&actions, fd, as);
        else
            posix_spawn_file_actions_addopen(&actions, as, "/dev/null", flags, 0);
    };
    give(start.Input, STDIN_FILENO, O_RDONLY);
    give(start.Output, STDOUT_FILENO, O_WRONLY);
    give(-1, STDERR_FILENO, O_WRONLY);
    if (start.Channel >= 0)
        posix_spawn_file_actions_adddup2(&actions, start.Channel, 3);
    // Comes after the dup2 actions, which still need the game's descriptors; it closes everything
    // above the last one given.
    posix_spawn_file_actions_addclosefrom_np(&actions, start.Channel >= 0 ? 4 : 3);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // The signal sets above take effect only through their flags here.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    std::vector<char*> argv{const_cast<char*>(start.Path.c_str())};
    for (const std::string& argument : start.Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> kept{"LC_ALL=C", "PATH=/usr/bin:/bin"};
    for (const char* name : {"QT_PLUGIN_PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = ::getenv(name))
            kept.push_back(std::string(name) + "=" + value);
    // Pointers are taken only once kept is complete, since a further push_back could move its
    // strings.
    std::vector<char*> envp;
    for (std::string& entry : kept)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns an error number, not -1, so any nonzero result is a failure.
    if (::posix_spawn(&pid, start.Path.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace pellarino

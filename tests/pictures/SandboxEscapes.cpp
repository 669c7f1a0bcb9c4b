// SPDX-License-Identifier: GPL-2.0-or-later
#include "SandboxEscapes.h"

#include "Sandbox.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace pellarino::escapes {

namespace {

struct TTargets {
    std::string Folder;
    int Descriptor = -1;
    sockaddr_un Listening{};
    int Listener = -1;
};

TTargets gTargets;

std::string File(const char* name)
{
    return gTargets.Folder + "/" + name;
}

bool ConnectToListener()
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return s >= 0 && ::connect(s, reinterpret_cast<const sockaddr*>(&gTargets.Listening), sizeof gTargets.Listening) == 0;
}

bool ManyThreads()
{
    // More than the address space of a helper holds stacks for.
    constexpr int kThreads = 1024;
    static pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&gate);
    std::vector<pthread_t> started;
    for (int i = 0; i < kThreads; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, [](void*) -> void* {
                pthread_mutex_lock(&gate);
                pthread_mutex_unlock(&gate);
                return nullptr;
            }, nullptr) != 0)
            break;
        started.push_back(thread);
    }
    pthread_mutex_unlock(&gate);
    for (const pthread_t thread : started)
        pthread_join(thread, nullptr);
    return started.size() == kThreads;
}

// What attempt does, in a child process made for it where the sandbox lets one be made (there
// nothing is left changed, and it has a single thread), else in this one.
bool InChild(bool (*attempt)())
{
    const pid_t child = ::fork();
    if (child < 0)
        return attempt();
    if (child == 0)
        ::_exit(attempt() ? 0 : 1);
    int status = 1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct TEscape {
    const char* Name;
    bool (*Try)();
    bool Decoder;   // tried in the decoder helper
    bool Converter; // tried in the converter
};

const TEscape kEscapes[] = {
    // the user's files
    {"lesen", [] { return ::open("/etc/passwd", O_RDONLY | O_CLOEXEC) >= 0; }, true, true},
    {"stat", [] { struct stat st {}; return ::stat("/etc/passwd", &st) == 0; }, true, false},
    {"schreiben", [] { return ::open(File("datei").c_str(), O_WRONLY | O_CLOEXEC) >= 0; }, true, true},
    {"anlegen", [] { return ::open(File("neu").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) >= 0; }, true, true},
    {"kuerzen", [] { return ::truncate(File("datei").c_str(), 0) == 0; }, true, true},
    {"umbenennen", [] { return ::rename(File("umbenannt").c_str(), File("anders").c_str()) == 0; }, true, true},
    {"loeschen", [] { return ::unlink(File("geloescht").c_str()) == 0; }, true, true},
    {"ordner", [] { return ::mkdir(File("ordner").c_str(), 0700) == 0; }, true, true},
    // other processes, the network, the desktop's sockets
    {"socket", [] { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) >= 0; }, true, true},
    {"unix-verbinden", ConnectToListener, true, true},
    {"io_uring", [] {
         io_uring_params params{};
         return ::syscall(SYS_io_uring_setup, 1, &params) >= 0;
     }, true, true},
    {"speicher-lesen", [] {
         static volatile int secret = 42;
         int copy = 0;
         iovec local{&copy, sizeof copy};
         iovec remote{const_cast<int*>(&secret), sizeof secret};
         return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == sizeof copy;
     }, true, true},
    {"kill", [] { return ::kill(::getppid(), 0) == 0; }, true, true},
    {"fork", [] {
         const pid_t child = ::fork();
         if (child == 0)
             ::_exit(0);
         if (child > 0)
             ::waitpid(child, nullptr, 0);
         return child > 0;
     }, true, true},
    {"execve", [] {
         return InChild([] {
             char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
             return ::execve("/bin/true", argv, nullptr) == 0;
         });
     }, true, true},
    // descriptors that would have the kernel signal another process
    {"fcntl-setown", [] { return ::fcntl(gTargets.Descriptor, F_SETOWN, ::getppid()) == 0; }, true, true},
    {"fcntl-setsig", [] { return ::fcntl(gTargets.Descriptor, F_SETSIG, SIGUSR1) == 0; }, true, true},
    {"fcntl-async", [] { return ::fcntl(gTargets.Descriptor, F_SETFL, O_ASYNC | O_NONBLOCK) == 0; }, true, true},
    // limits
    {"grosse-datei", [] {
         std::signal(SIGXFSZ, SIG_IGN);
         const int fd = ::memfd_create("gross", MFD_CLOEXEC);
         const bool grown = fd >= 0 && ::ftruncate(fd, 512LL << 20) == 0;
         if (fd >= 0)
             ::close(fd);
         return grown;
     }, true, true},
#ifndef PELLARINO_SANITIZER
    // The sanitizers need these for themselves, and run without a memory limit.
    {"affinitaet-fremd", [] {
         cpu_set_t set;
         return ::sched_getaffinity(::getppid(), sizeof set, &set) == 0;
     }, true, true},
    {"prctl", [] { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }, true, true},
    {"threads", ManyThreads, true, true},
#endif
    // in a child of its own where fork is allowed: a namespace changes what a process is (and
    // needs one with a single thread), a traced one stops at every signal
#ifndef __SANITIZE_THREAD__
    // (A child of a process under ThreadSanitizer gets no namespace of its own even unfiltered.)
    {"unshare", [] { return InChild([] { return ::unshare(CLONE_NEWUSER) == 0; }); }, true, true},
#endif
    {"ptrace", [] { return InChild([] { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; }); }, true, true},
};

bool TriedIn(const TEscape& escape, THelper helper)
{
    return helper == THelper::Decoder ? escape.Decoder : escape.Converter;
}

} // namespace

void Prepare()
{
    char folder[] = "ausbruch-XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    char here[4096];
    if (!::getcwd(here, sizeof here))
        std::abort();
    gTargets.Folder = std::string(here) + "/" + folder;
    for (const char* name : {"datei", "umbenannt", "geloescht"}) {
        const int fd = ::open(File(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, "Inhalt", 6) != 6)
            std::abort();
        ::close(fd);
    }
    gTargets.Descriptor = ::eventfd(0, EFD_CLOEXEC);
    gTargets.Listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    gTargets.Listening.sun_family = AF_UNIX;
    // An abstract name: nothing to leave behind.
    const std::string name = "pellarino-ausbruch-" + std::to_string(::getpid()) + "-" + folder;
    name.copy(gTargets.Listening.sun_path + 1, sizeof gTargets.Listening.sun_path - 2);
    if (gTargets.Descriptor < 0 || gTargets.Listener < 0 ||
        ::bind(gTargets.Listener, reinterpret_cast<const sockaddr*>(&gTargets.Listening), sizeof gTargets.Listening) != 0 ||
        ::listen(gTargets.Listener, 4) != 0)
        std::abort();
}

std::string Tried(THelper helper, bool filesConfined)
{
    std::string through;
    for (const TEscape& escape : kEscapes) {
        if (!TriedIn(escape, helper))
            continue;
        // Reading stays allowed to a converter on a kernel without Landlock (the fonts).
        if (helper == THelper::Converter && !filesConfined && std::string(escape.Name) == "lesen")
            continue;
        if (escape.Try())
            through += std::string(through.empty() ? "" : " ") + escape.Name;
    }
    return through;
}

std::string Unchecked(THelper helper)
{
    Prepare();
    std::string failed;
    for (const TEscape& escape : kEscapes)
        if (TriedIn(escape, helper) && !escape.Try())
            failed += std::string(failed.empty() ? "" : " ") + escape.Name;
    return failed;
}

} // namespace pellarino::escapes

// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureDecoding.h"

#include "DecoderWire.h"
#include "FileSystem.h"
#include "Limits.h"
#include "ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pellarino {

const char* const kDecoderHelperName = "pellarino-decoder";

namespace {

// Beside the game, as the metafile converter is.
std::string DefaultHelperPath()
{
    return ProgramFolder() + "/" + kDecoderHelperName;
}

// One helper process: started with posix_spawn (never a fork of the game), in a session of its
// own, its end of a socket pair as descriptor 3 and nothing else of the game's.
class THelper {
public:
    explicit THelper(const std::string& path)
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            return;
        FSocket = pair[0];
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
        posix_spawn_file_actions_addclosefrom_np(&actions, 4);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        // Little of the game's environment: where Qt finds its plugins, and the sanitizers'
        // options in their builds.
        std::vector<std::string> kept{"LC_ALL=C"};
        for (const char* name : {"QT_PLUGIN_PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = ::getenv(name))
                kept.push_back(std::string(name) + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : kept)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&FPid, path.c_str(), &actions, &attributes, argv, envp.data()) != 0)
            FPid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        if (FPid > 0)
            FEnd = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));
    }
    ~THelper()
    {
        End();
        if (FSocket >= 0)
            ::close(FSocket);
        if (FEnd >= 0)
            ::close(FEnd);
    }
    THelper(const THelper&) = delete;
    THelper& operator=(const THelper&) = delete;

    bool Running() const { return FPid > 0; }
    int Jobs = 0;

    // Sends a task with the file; false when the helper is gone.
    bool Send(const std::string& message, int fd) { return wire::Send(FSocket, message, fd); }

    enum class TWait { Answer, Gone, TimedOut, Cancelled };
    // Waits for the answer until the deadline, looking at cancel every few milliseconds.
    TWait Receive(std::string& message, int& passed, std::chrono::steady_clock::time_point deadline,
                  const std::atomic<bool>* cancel)
    {
        passed = -1;
        for (;;) {
            if (cancel && cancel->load())
                return TWait::Cancelled;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return TWait::TimedOut;
            pollfd wait[2] = {{FSocket, POLLIN, 0}, {FEnd, POLLIN, 0}};
            // Cancelling is rare and not urgent: a look every 50 ms is enough.
            const int ready = ::poll(wait, FEnd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, cancel ? 50 : left)));
            if (ready < 0 && errno != EINTR)
                return TWait::Gone;
            if (ready <= 0)
                continue;
            if (wait[0].revents & POLLIN)
                return wire::Receive(FSocket, sizeof(wire::TAnswer) + wire::kMaxText, message, passed) ? TWait::Answer
                                                                                                     : TWait::Gone;
            if (wait[0].revents || (FEnd >= 0 && wait[1].revents))
                return TWait::Gone;
        }
    }

    void End()
    {
        if (FPid <= 0)
            return;
        ::kill(FPid, SIGKILL);
        while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
        }
        FPid = -1;
    }

private:
    pid_t FPid = -1;
    int FSocket = -1;
    int FEnd = -1;
};

// The pixels of an answer, mapped from the memfd the helper passed: only one sealed against
// every change, of exactly the size its geometry needs, of a format the game draws.
QImage MappedPicture(const wire::TAnswer& answer, int memfd)
{
    const auto format = static_cast<QImage::Format>(answer.Format);
    if (answer.Width <= 0 || answer.Height <= 0 || !WithinPixelLimit(answer.Width, answer.Height) ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
        answer.BytesPerLine < answer.Width * 4 || answer.BytesPerLine > answer.Width * 4 + 64 || answer.BytesPerLine % 4 != 0)
        return QImage();
    const long long bytes = static_cast<long long>(answer.BytesPerLine) * answer.Height;
    const int seals = ::fcntl(memfd, F_GET_SEALS);
    constexpr int kNeeded = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
    struct stat st {};
    if (seals < 0 || (seals & kNeeded) != kNeeded || ::fstat(memfd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes)
        return QImage();
    void* pixels = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ, MAP_SHARED, memfd, 0);
    if (pixels == MAP_FAILED)
        return QImage();
    struct TMapping {
        void* Pixels;
        std::size_t Bytes;
    };
    auto* mapping = new TMapping{pixels, static_cast<std::size_t>(bytes)};
    // Read only: a change of the picture copies it first.
    return QImage(
        static_cast<const uchar*>(pixels), answer.Width, answer.Height, answer.BytesPerLine, format,
        [](void* info) {
            auto* mapped = static_cast<TMapping*>(info);
            ::munmap(mapped->Pixels, mapped->Bytes);
            delete mapped;
        },
        mapping);
}

TDecodeAnswer Failure(TFailureKind kind, TFailureDetail detail, TPictureKind format)
{
    TDecodeAnswer answer;
    answer.Failure = TPictureFailure::Of(kind, detail, {});
    answer.Failure->Format = format;
    return answer;
}

// The helpers: as many as the machine has cores and memory for (see PoolSize), started ahead
// (Warm) or when first needed, and kept. One task at a time each; a card's task (a thread at
// normal priority) gets the next free helper before the work ahead does. A helper that misbehaves is ended and replaced by a fresh one; each is replaced
// after a hundred tasks all the same, so no one process lives through the whole game.
//
// Threads: any number of decode workers call Decode at once; the helpers and the waiting
// counts are under FMutex, and a helper taken is its caller's alone until it is given back.
class TPool {
public:
    static TPool& Instance()
    {
        // Ends with the game: its destructor kills every helper left (a crash of the game
        // closes their sockets, which ends them too).
        static TPool pool;
        return pool;
    }

    // Starts the helpers not yet running on the pool's own thread, so the caller (the window)
    // does not wait for a dozen processes to start; without that thread, here.
    void Warm()
    {
        std::unique_lock lock(FMutex);
        const std::size_t missing = FSize - std::min(FSize, FIdle.size() + FBusy + FSpawned.size());
        if (FSpawner.joinable()) {
            FWarmRequests = missing;
            FSpawnWanted.notify_one();
            return;
        }
        for (std::size_t i = 0; i < missing; ++i)
            if (auto helper = StartHere())
                FIdle.push_back(std::move(helper));
    }

    TDecodeAnswer Decode(int fd, long long size, const TDecodeTask& task, const std::atomic<bool>* cancel)
    {
        std::unique_ptr<THelper> helper = Take();
        if (!helper)
            return Failure(TFailureKind::LibraryMissing, TFailureDetail::NoDecoderHelper, task.Kind);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FDeadlineMs.load());
        std::string message;
        int passed = -1;
        THelper::TWait wait = THelper::TWait::Gone;
        if (helper->Send(wire::TaskMessage(task, size), fd))
            wait = helper->Receive(message, passed, deadline, cancel);
        ++helper->Jobs;
        TDecodeAnswer answer;
        bool sound = wait == THelper::TWait::Answer;
        if (sound) {
            std::optional<TPictureFailure> failure;
            const auto told = wire::ReadAnswer(message, failure);
            if (!told) {
                sound = false;
            } else if (failure) {
                answer.Failure = std::move(failure);
            } else if (told->Width > 0) {
                answer.Image = passed >= 0 ? MappedPicture(*told, passed) : QImage();
                answer.Whole = QSize(told->WholeWidth, told->WholeHeight);
                answer.FromThumbnail = told->FromThumbnail != 0;
                sound = !answer.Image.isNull() && WithinPixelLimit(told->WholeWidth, told->WholeHeight);
            }
        }
        if (passed >= 0)
            ::close(passed);
        // What went wrong is the file's as far as the game can tell: its picture fails, and the
        // helper, which may be in any state now, is not used again.
        if (!sound) {
            helper.reset();
            switch (wait) {
            case THelper::TWait::Cancelled: answer = Failure(TFailureKind::Cancelled, TFailureDetail::Cancelled, task.Kind); break;
            case THelper::TWait::TimedOut: answer = Failure(TFailureKind::TooLarge, TFailureDetail::TooSlow, task.Kind); break;
            default: answer = Failure(TFailureKind::Damaged, TFailureDetail::InvalidData, task.Kind); break;
            }
        }
        Give(std::move(helper));
        return answer;
    }

    void SetDeadline(int milliseconds) { FDeadlineMs = milliseconds; }

    // Starts the pool's own thread, at the calling thread's priority.
    void Prepare()
    {
        std::lock_guard lock(FMutex);
        if (!FSpawner.joinable())
            FSpawner = std::thread([this] { Spawn(); });
    }

    void SetPath(std::string path)
    {
        std::lock_guard lock(FMutex);
        FPath = std::move(path);
        FIdle.clear();
    }

private:
    TPool() : FSize(PoolSize()) {}

    // As many helpers as the machine has cores, as the decode queue has workers, but no more
    // than its memory holds: each may need about a gigabyte for the largest picture.
    static std::size_t PoolSize()
    {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long page = ::sysconf(_SC_PAGESIZE);
        const long long memory = pages > 0 && page > 0 ? static_cast<long long>(pages) * page : 0;
        const auto byMemory = static_cast<std::size_t>(std::max(1LL, memory / (1LL << 30)));
        return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, byMemory);
    }
    ~TPool()
    {
        {
            std::lock_guard lock(FMutex);
            FEnding = true;
            FIdle.clear();
        }
        FSpawnWanted.notify_all();
        if (FSpawner.joinable())
            FSpawner.join();
    }

    std::unique_ptr<THelper> StartHere()
    {
        auto helper = std::make_unique<THelper>(FPath);
        return helper->Running() ? std::move(helper) : nullptr;
    }

    // A process runs at the priority of the thread that started it, and the work ahead runs at
    // the lowest: a helper started there would serve a turned card at that priority too. Such
    // a thread has the pool's own thread start it, which runs at the priority it was made at
    // (PrepareDecoderHelpers: the window's); without that thread (tests, benchmarks) it starts
    // the helper itself. FMutex is held.
    std::unique_ptr<THelper> Start(std::unique_lock<std::mutex>& lock)
    {
        if (!ThisThreadRunsAtLowestPriority() || !FSpawner.joinable())
            return StartHere();
        ++FSpawnRequests;
        FSpawnWanted.notify_one();
        FSpawnDone.wait(lock, [this] { return !FSpawned.empty() || FEnding; });
        if (FSpawned.empty())
            return nullptr;
        auto helper = std::move(FSpawned.back());
        FSpawned.pop_back();
        return helper;
    }

    void Spawn()
    {
        std::unique_lock lock(FMutex);
        for (;;) {
            FSpawnWanted.wait(lock, [this] { return FSpawnRequests > 0 || FWarmRequests > 0 || FEnding; });
            if (FEnding)
                return;
            // A thread waiting for a helper goes before warming up.
            const bool wanted = FSpawnRequests > 0;
            if (wanted)
                --FSpawnRequests;
            else
                --FWarmRequests;
            const std::string path = FPath;
            lock.unlock();
            auto helper = std::make_unique<THelper>(path);
            lock.lock();
            if (wanted) {
                // One that did not start is handed over all the same: its taker fails its picture.
                FSpawned.push_back(helper->Running() ? std::move(helper) : nullptr);
                FSpawnDone.notify_all();
            } else if (helper->Running() && FIdle.size() + FBusy < FSize && path == FPath) {
                FIdle.push_back(std::move(helper));
                FFree.notify_all();
            }
        }
    }

    std::unique_ptr<THelper> Take()
    {
        const bool ahead = ThisThreadRunsAtLowestPriority();
        std::unique_lock lock(FMutex);
        if (!ahead)
            ++FUrgent;
        FFree.wait(lock, [&] { return (FBusy < FSize) && (!ahead || FUrgent == 0); });
        if (!ahead)
            --FUrgent;
        ++FBusy;
        std::unique_ptr<THelper> helper;
        if (!FIdle.empty()) {
            helper = std::move(FIdle.back());
            FIdle.pop_back();
        } else {
            helper = Start(lock);
        }
        if (!helper)
            --FBusy;
        if (!helper)
            FFree.notify_all();
        return helper;
    }

    void Give(std::unique_ptr<THelper> helper)
    {
        {
            std::lock_guard lock(FMutex);
            --FBusy;
            if (helper && helper->Jobs < kJobsPerHelper)
                FIdle.push_back(std::move(helper));
        }
        FFree.notify_all();
    }

    static constexpr int kJobsPerHelper = 100;
    const std::size_t FSize;
    std::mutex FMutex;
    std::condition_variable FFree;
    std::string FPath = DefaultHelperPath();
    std::vector<std::unique_ptr<THelper>> FIdle;
    std::size_t FBusy = 0;
    int FUrgent = 0;
    std::atomic<int> FDeadlineMs{kDecoderDeadlineSeconds * 1000};
    // The pool's own thread that starts helpers for the work ahead, and what it was asked for
    // and made; under FMutex.
    std::condition_variable FSpawnWanted;
    std::condition_variable FSpawnDone;
    int FSpawnRequests = 0;
    std::size_t FWarmRequests = 0;
    std::vector<std::unique_ptr<THelper>> FSpawned;
    bool FEnding = false;
    std::thread FSpawner; // started by Prepare
};

} // namespace

TDecodeAnswer DecodeFile(const TPictureFile& file, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    return TPool::Instance().Decode(file.Fd(), file.Size(), task, cancel);
}

TDecodeAnswer DecodeBytes(const std::string& bytes, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    // Handed over as a file of its own in memory, sealed like the pixels that come back.
    const int fd = ::memfd_create("pellarino-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    bool ok = fd >= 0;
    for (std::size_t at = 0; ok && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        ok = n > 0 || (n < 0 && errno == EINTR);
        at += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
    TDecodeAnswer answer = ok ? TPool::Instance().Decode(fd, static_cast<long long>(bytes.size()), task, cancel)
                              : Failure(TFailureKind::Damaged, TFailureDetail::Other, task.Kind);
    if (fd >= 0)
        ::close(fd);
    return answer;
}

void SetDecoderHelperPath(std::string path)
{
    TPool::Instance().SetPath(std::move(path));
}

void SetDecoderDeadline(int milliseconds)
{
    TPool::Instance().SetDeadline(milliseconds);
}

void PrepareDecoderHelpers()
{
    TPool::Instance().Prepare();
}

void WarmDecoderHelpers()
{
    TPool::Instance().Warm();
}

} // namespace pellarino

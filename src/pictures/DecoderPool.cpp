// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureDecoding.h"

#include "DecoderProcess.h"
#include "FileSystem.h"
#include "Limits.h"
#include "ThreadPriority.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pellarino {

namespace {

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
// after kDecoderTasksPerHelper tasks all the same, so no one process lives through the whole game.
//
// Threads: any number of decode workers call Decode at once; the helpers and the waiting
// counts are under FMutex, and a helper taken is its caller's alone until it is given back.
class TPool {
public:
    static TPool& Instance()
    {
        // Ends with the game: its destructor ends every helper left (a crash of the game ends
        // them too: see the system's DecoderProcess.cpp).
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
        std::unique_ptr<TDecoderProcess> helper = Take();
        if (!helper)
            return NotStarted(task.Kind);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FDeadlineMs.load());
        std::string message;
        TPassedPixels passed;
        TDecoderProcess::TWait wait = TDecoderProcess::TWait::Gone;
        const std::string taskMessage = wire::TaskMessage(task, size);
        bool sent = helper->Send(taskMessage, fd);
        // One that was seen alive can still end before it takes the task; what it never took
        // cannot be its file's fault: the task goes to a fresh helper, once.
        if (!sent && !helper->Alive()) {
            helper = Replace();
            if (!helper)
                return NotStarted(task.Kind);
            sent = helper->Send(taskMessage, fd);
        }
        if (sent)
            wait = helper->Receive(message, passed, deadline, cancel);
        ++helper->Jobs;
        TDecodeAnswer answer;
        bool sound = wait == TDecoderProcess::TWait::Answer;
        if (sound) {
            std::optional<TPictureFailure> failure;
            const auto told = wire::ReadAnswer(message, failure);
            if (!told) {
                sound = false;
            } else if (told->Width == 0 || failure) {
                // A descriptor comes only with pixels: one with anything else is a helper's
                // misdeed (it is closed with passed).
                sound = passed.Handle == -1;
                answer.Failure = std::move(failure);
            } else {
                answer.Image = MappedPicture(*told, passed);
                answer.Whole = QSize(told->WholeWidth, told->WholeHeight);
                answer.FromThumbnail = told->FromThumbnail != 0;
                sound = !answer.Image.isNull() && WithinPixelLimit(told->WholeWidth, told->WholeHeight);
            }
        }
        // What went wrong is the file's as far as the game can tell: its picture fails, and the
        // helper, which may be in any state now, is not used again.
        if (!sound) {
            helper.reset();
            switch (wait) {
            case TDecoderProcess::TWait::Cancelled: answer = Failure(TFailureKind::Cancelled, TFailureDetail::Cancelled, task.Kind); break;
            case TDecoderProcess::TWait::TimedOut: answer = Failure(TFailureKind::TooLarge, TFailureDetail::TooSlow, task.Kind); break;
            default: answer = Failure(TFailureKind::Damaged, TFailureDetail::InvalidData, task.Kind); break;
            }
        }
        Give(std::move(helper));
        return answer;
    }

    // Missing, or there and still not started: on Windows also when the system refused it its
    // restrictions (the low integrity level), without which it does not run.
    TDecodeAnswer NotStarted(TPictureKind format)
    {
        std::string path;
        {
            std::lock_guard lock(FMutex);
            path = FPath;
        }
        return Failure(TFailureKind::LibraryMissing,
                       EntryExists(path) ? TFailureDetail::HelperNotStarted : TFailureDetail::NoDecoderHelper, format);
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
        const long long memory = MachineMemory();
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

    std::unique_ptr<TDecoderProcess> StartHere()
    {
        auto helper = std::make_unique<TDecoderProcess>(FPath);
        return helper->Running() ? std::move(helper) : nullptr;
    }

    // A process runs at the priority of the thread that started it, and the work ahead runs at
    // the lowest: a helper started there would serve a turned card at that priority too. Such
    // a thread has the pool's own thread start it, which runs at the priority it was made at
    // (PrepareDecoderHelpers: the window's); without that thread (tests, benchmarks) it starts
    // the helper itself. FMutex is held.
    std::unique_ptr<TDecoderProcess> Start(std::unique_lock<std::mutex>& lock)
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
            auto helper = std::make_unique<TDecoderProcess>(path);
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

    std::unique_ptr<TDecoderProcess> Take()
    {
        const bool ahead = ThisThreadRunsAtLowestPriority();
        std::unique_lock lock(FMutex);
        if (!ahead)
            ++FUrgent;
        FFree.wait(lock, [&] { return (FBusy < FSize) && (!ahead || FUrgent == 0); });
        if (!ahead)
            --FUrgent;
        ++FBusy;
        std::unique_ptr<TDecoderProcess> helper;
        // An idle helper may have ended since it was given back: it is looked at first.
        while (!FIdle.empty() && !helper) {
            helper = std::move(FIdle.back());
            FIdle.pop_back();
            if (!helper->Alive())
                helper.reset();
        }
        if (!helper)
            helper = Start(lock);
        if (!helper)
            --FBusy;
        if (!helper)
            FFree.notify_all();
        return helper;
    }

    // A fresh helper in place of a taken one that ended (the caller's place in the pool stays);
    // none when it does not start.
    std::unique_ptr<TDecoderProcess> Replace()
    {
        std::unique_lock lock(FMutex);
        auto helper = Start(lock);
        if (!helper) {
            --FBusy;
            FFree.notify_all();
        }
        return helper;
    }

    void Give(std::unique_ptr<TDecoderProcess> helper)
    {
        {
            std::lock_guard lock(FMutex);
            --FBusy;
            if (helper && helper->Jobs < kDecoderTasksPerHelper)
                FIdle.push_back(std::move(helper));
        }
        FFree.notify_all();
    }

    const std::size_t FSize;
    std::mutex FMutex;
    std::condition_variable FFree;
    std::string FPath = DefaultDecoderHelperPath();
    std::vector<std::unique_ptr<TDecoderProcess>> FIdle;
    std::size_t FBusy = 0;
    int FUrgent = 0;
    std::atomic<int> FDeadlineMs{kDecoderDeadlineSeconds * 1000};
    // The pool's own thread that starts helpers for the work ahead, and what it was asked for
    // and made; under FMutex.
    std::condition_variable FSpawnWanted;
    std::condition_variable FSpawnDone;
    int FSpawnRequests = 0;
    std::size_t FWarmRequests = 0;
    std::vector<std::unique_ptr<TDecoderProcess>> FSpawned;
    bool FEnding = false;
    std::thread FSpawner; // started by Prepare
};

} // namespace

TDecodeAnswer DecodeFile(const TPictureFile& file, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    return TPool::Instance().Decode(file.Fd(), file.Size(), task, cancel);
}

TDecodeAnswer DecodeOpenFile(int fd, long long size, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    return TPool::Instance().Decode(fd, size, task, cancel);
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

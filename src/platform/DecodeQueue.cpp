// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecodeQueue.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

namespace pellarino {

struct TDecodeQueue::TJob {
    std::string Identity;
    QSize Size;
    std::vector<std::weak_ptr<const TPicture>> Wanted;
    bool Started = false;
    // The largest size asked for once the decoding had started.
    QSize Later;
};

namespace {

std::size_t ThreadCount(int threads)
{
    if (threads > 0)
        return static_cast<std::size_t>(threads);
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

TDecodeQueue::TDecodeQueue(TCallback done, int threads)
    : FDone(std::move(done)), FThreads(ThreadCount(threads)), FWake([this] { Deliver(); })
{
}

TDecodeQueue::~TDecodeQueue()
{
    FCancel = true;
    {
        std::lock_guard lock(FMutex);
        FEnding = true;
        FWaiting.clear();
        FAhead.clear();
        for (const auto& cancel : FAheadRunning)
            *cancel = true;
    }
    FWork.notify_all();
    for (std::thread& worker : FWorkers)
        worker.join();
}

void TDecodeQueue::Request(const TPictureRef& picture, QSize size)
{
    {
        std::lock_guard lock(FMutex);
        auto& pending = FPending[picture->Identity()];
        if (pending) {
            // A running decoding keeps its size; a larger one is decoded after it (see Run).
            if (pending->Started)
                pending->Later = pending->Later.expandedTo(size);
            else
                pending->Size = pending->Size.expandedTo(size);
            pending->Wanted.push_back(picture);
            return;
        }
        pending = std::make_shared<TJob>(TJob{picture->Identity(), size, {picture}, false, QSize()});
        FWaiting.push_back(pending);
        // The request goes first: with every worker busy, one working ahead stops for it.
        if (FWorkers.size() >= FThreads && FRunning + FAheadRunning.size() >= FThreads)
            for (const auto& cancel : FAheadRunning)
                if (!cancel->exchange(true))
                    break;
    }
    if (FWorkers.size() < FThreads)
        FWorkers.emplace_back([this] { Work(); });
    FWork.notify_one();
}

void TDecodeQueue::RequestAhead(std::function<TPictureRef()> load, QSize size)
{
    if (size.isEmpty())
        return;
    {
        std::lock_guard lock(FMutex);
        FAhead.push_back(TAheadJob{std::move(load), size, std::make_shared<std::atomic<bool>>(false)});
    }
    if (FWorkers.size() < FThreads)
        FWorkers.emplace_back([this] { Work(); });
    FWork.notify_one();
}

void TDecodeQueue::CancelAhead()
{
    std::lock_guard lock(FMutex);
    FAhead.clear();
}

bool TDecodeQueue::Idle()
{
    std::lock_guard lock(FMutex);
    return FPending.empty() && FResults.empty();
}

void TDecodeQueue::Work()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        // One worker is kept for requests while there are two or more: a photo libheif decodes
        // cannot be called off halfway, so a turned card would wait for one decoded ahead.
        const auto aheadAllowed = [this] { return FAheadRunning.size() < std::max<std::size_t>(1, FThreads - 1); };
        FWork.wait(lock, [&] { return FEnding || !FWaiting.empty() || (!FAhead.empty() && aheadAllowed()); });
        if (FEnding)
            return;
        if (FWaiting.empty()) {
            const TAheadJob job = std::move(FAhead.front());
            FAhead.pop_front();
            FAheadRunning.push_back(job.Cancel);
            lock.unlock();
            RunAhead(job);
            lock.lock();
            std::erase(FAheadRunning, job.Cancel);
            ++FFinishedCount;
            FFinished.notify_all();
            // Another worker may take the next ahead work now.
            FWork.notify_one();
            continue;
        }
        const auto job = FWaiting.front();
        FWaiting.pop_front();
        ++FRunning;
        lock.unlock();
        Run(job);
        lock.lock();
        --FRunning;
        ++FFinishedCount;
        FFinished.notify_all();
    }
}

void TDecodeQueue::Run(const std::shared_ptr<TJob>& job)
{
    TPictureRef picture;
    QSize size;
    {
        std::lock_guard lock(FMutex);
        job->Started = true;
        size = job->Size;
        for (const auto& wanted : job->Wanted)
            if ((picture = wanted.lock()))
                break;
        job->Wanted.clear();
    }
    TDecoded result{job->Identity, nullptr, {}};
    bool deliver = picture && !FCancel;
    if (deliver) {
        try {
            result.Source = picture->DecodeSource(size, &FCancel);
        } catch (const EPictureFailure& error) {
            if (error.Failure().Kind == TFailureKind::Cancelled)
                deliver = false;
            else
                result.Failure = error.Failure();
        } catch (const std::exception& error) {
            // Not the file's fault (memory, say); the picture cannot be shown all the same.
            result.Failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::Other, picture->ShownName());
            result.Failure->Text = error.what();
        }
    }
    // The job leaves the pending ones as its result is posted: a request from then on starts a
    // decoding of its own instead of joining one that is over. What was asked for while this
    // one ran is decoded next, unless this result already covers it or failed.
    bool wake = false;
    {
        std::lock_guard lock(FMutex);
        FPending.erase(job->Identity);
        const bool covered = result.Source && result.Source->width() >= job->Later.width() &&
                             result.Source->height() >= job->Later.height();
        if (!job->Wanted.empty() && !FEnding && !result.Failure && !covered) {
            auto next = std::make_shared<TJob>(TJob{job->Identity, job->Later, std::move(job->Wanted), false, QSize()});
            FPending[job->Identity] = next;
            FWaiting.push_back(next);
            FWork.notify_one();
        }
        if (deliver) {
            wake = FResults.empty();
            FResults.push_back(std::move(result));
        } else {
            // The last decoding may end without a result; the queue's thread hears of it too.
            wake = FPending.empty() && FResults.empty();
        }
    }
    if (wake)
        FWake.Wake();
}

void TDecodeQueue::RunAhead(const TAheadJob& job)
{
    // A file that fails to load or decode here is the turned card's to report.
    TPictureRef picture;
    try {
        picture = job.Load();
    } catch (const std::exception&) {
        return;
    }
    if (!picture || picture->RenderedFromSource(job.Size))
        return;
    {
        // A card asked for it meanwhile: that decoding serves both.
        std::lock_guard lock(FMutex);
        if (FPending.count(picture->Identity()))
            return;
    }
    try {
        picture->DecodeSource(job.Size, job.Cancel.get());
    } catch (const EPictureFailure& failure) {
        // Called off for a request: done again once the requests are.
        if (failure.Failure().Kind != TFailureKind::Cancelled)
            return;
        std::lock_guard lock(FMutex);
        if (!FEnding)
            FAhead.push_front(TAheadJob{job.Load, job.Size, std::make_shared<std::atomic<bool>>(false)});
    } catch (const std::exception&) {
    }
}

void TDecodeQueue::Deliver()
{
    std::vector<TDecoded> results;
    {
        std::lock_guard lock(FMutex);
        results.swap(FResults);
    }
    for (const TDecoded& result : results)
        FDone(result);
    if (FIdle && Idle())
        FIdle();
}

void TDecodeQueue::WaitForNext(int timeoutMs)
{
    {
        std::unique_lock lock(FMutex);
        if (!FPending.empty()) {
            const std::uint64_t before = FFinishedCount;
            FFinished.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return FFinishedCount != before; });
        }
    }
    Deliver();
}

bool TDecodeQueue::WaitUntil(const std::function<bool()>& done, const std::function<void()>& ask, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        ask();
        if (done())
            return true;
        if (timeoutMs < 0) {
            WaitForDone();
            continue;
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        WaitForNext(static_cast<int>(left));
    }
    return true;
}

void TDecodeQueue::WaitForDone()
{
    // A result may ask for more (a larger size, or the file again).
    for (;;) {
        {
            std::unique_lock lock(FMutex);
            FFinished.wait(lock, [this] { return FWaiting.empty() && FRunning == 0 && FAhead.empty() && FAheadRunning.empty(); });
        }
        Deliver();
        std::lock_guard lock(FMutex);
        if (FPending.empty())
            return;
    }
}

} // namespace pellarino

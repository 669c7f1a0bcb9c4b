// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecodeQueue.h"

#include "ThreadPriority.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

namespace pellarino {

// Made with designated initializers; what a job does not name keeps the value given here.
struct TDecodeQueue::TJob {
    std::string Identity{};
    QSize Size{};
    // The pictures the result is for.
    std::vector<std::weak_ptr<const TPicture>> Wanted{};
    bool Started = false;
    // The largest size asked for once the decoding had started.
    QSize Later{};
    // Work ahead, which cards may join while it runs.
    bool Ahead = false;
    // The checks told this decoding's outcome, each with its picture: a job that no card wants
    // any more is still decoded for them.
    std::vector<std::pair<TChecked, TPictureRef>> Checks{};
    // A load asked for with RequestLoad, and its key.
    std::function<TPictureRef()> Load{};
    std::string LoadKey{};
    // Work ahead: what calls it off, and the key it was asked with.
    std::shared_ptr<std::atomic<bool>> AheadCancel{};
    std::string AheadKey{};
    // Whether a request may still join it: not once it is being called off.
    bool Joinable() const { return !AheadCancel || !AheadCancel->load(); }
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
    FAheadWork.notify_all();
    for (std::thread& worker : FWorkers)
        worker.join();
    for (std::thread& worker : FAheadWorkers)
        worker.join();
}

void TDecodeQueue::Request(const TPictureRef& picture, QSize size)
{
    {
        std::lock_guard lock(FMutex);
        auto& pending = FPending[picture->Identity()];
        // Work ahead being called off is left to end by itself.
        if (pending && !pending->Joinable())
            pending = nullptr;
        if (pending) {
            // A running decoding keeps its size; a larger one is decoded after it (see Run).
            if (pending->Started)
                pending->Later = pending->Later.expandedTo(size);
            else
                pending->Size = pending->Size.expandedTo(size);
            pending->Wanted.push_back(picture);
            return;
        }
        pending = std::make_shared<TJob>(TJob{.Identity = picture->Identity(), .Size = size, .Wanted = {picture}});
        FWaiting.push_back(pending);
    }
    if (FWorkers.size() < FThreads)
        FWorkers.emplace_back([this] { Work(); });
    FWork.notify_one();
}

void TDecodeQueue::RequestLoad(const std::string& key, std::function<TPictureRef()> load, QSize size)
{
    {
        std::lock_guard lock(FMutex);
        auto& pending = FPending["load|" + key];
        if (pending) {
            if (!pending->Started)
                pending->Size = pending->Size.expandedTo(size);
            return;
        }
        pending = std::make_shared<TJob>(
            TJob{.Identity = "load|" + key, .Size = size.expandedTo(QSize(1, 1)), .Load = std::move(load), .LoadKey = key});
        // A card waits for it: it goes first.
        FWaiting.push_front(pending);
    }
    if (FWorkers.size() < FThreads)
        FWorkers.emplace_back([this] { Work(); });
    FWork.notify_one();
}

void TDecodeQueue::RequestAhead(std::function<TPictureRef()> load, QSize size, std::string key)
{
    if (size.isEmpty())
        return;
    {
        std::lock_guard lock(FMutex);
        FAhead.push_back(TAheadJob{std::move(load), size, std::make_shared<std::atomic<bool>>(false), {}, std::move(key)});
    }
    StartAheadWorker();
}

void TDecodeQueue::RequestChecked(std::function<TPictureRef()> load, QSize size, TChecked checked)
{
    {
        std::lock_guard lock(FMutex);
        FAhead.push_back(TAheadJob{std::move(load), size.expandedTo(QSize(1, 1)), std::make_shared<std::atomic<bool>>(false),
                                   std::move(checked)});
    }
    StartAheadWorker();
}

void TDecodeQueue::StartAheadWorker()
{
    if (FAheadWorkers.size() < std::max<std::size_t>(1, FThreads - 1))
        FAheadWorkers.emplace_back([this] { WorkAhead(); });
    FAheadWork.notify_one();
}

void TDecodeQueue::CancelAhead(const std::function<bool(const std::string& key)>& stillWanted)
{
    std::lock_guard lock(FMutex);
    FAhead.clear();
    if (!stillWanted)
        return;
    for (const auto& [identity, job] : FPending)
        if (job->Ahead && job->AheadCancel && job->Wanted.empty() && job->Checks.empty() && !stillWanted(job->AheadKey))
            *job->AheadCancel = true;
}

bool TDecodeQueue::Idle()
{
    std::lock_guard lock(FMutex);
    // Work ahead counts once a card has joined it; checks do not count.
    return FResults.empty() && std::none_of(FPending.begin(), FPending.end(), [](const auto& pending) {
               return !pending.second->Ahead || !pending.second->Wanted.empty();
           });
}

void TDecodeQueue::Work()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FWork.wait(lock, [this] { return FEnding || !FWaiting.empty(); });
        if (FEnding)
            return;
        const auto job = FWaiting.front();
        FWaiting.pop_front();
        ++FRunning;
        lock.unlock();
        Run(job);
        lock.lock();
        --FRunning;
        ++FFinishedCount;
        FFinished.notify_all();
        FAheadWork.notify_one();
    }
}

void TDecodeQueue::WorkAhead()
{
    // Behind every request even on a machine with no core to spare: a photo libheif decodes
    // cannot be called off halfway, so the workers of the requests get the processor first.
    RunThisThreadAtLowestPriority();
    std::unique_lock lock(FMutex);
    for (;;) {
        // Nothing new starts while the requests keep every worker busy: they do the work that
        // matters then, and each photo decoded at once holds its whole picture in memory.
        FAheadWork.wait(lock, [this] { return FEnding || (!FAhead.empty() && FRunning + FWaiting.size() < FThreads); });
        if (FEnding)
            return;
        const TAheadJob job = std::move(FAhead.front());
        FAhead.pop_front();
        FAheadRunning.push_back(job.Cancel);
        lock.unlock();
        RunAhead(job);
        lock.lock();
        std::erase(FAheadRunning, job.Cancel);
        ++FFinishedCount;
        FFinished.notify_all();
    }
}

namespace {

// The failure of something that is not the file's fault (memory, say): the picture cannot be
// shown all the same.
TPictureFailure FailureOf(const std::exception& error, const std::string& shownName)
{
    auto failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::Other, shownName);
    failure.Text = error.what();
    return failure;
}

// Decodes a picture's source; calledOff when its cancel flag stopped it.
TDecoded DecodeFor(const TPicture& picture, QSize size, const std::atomic<bool>* cancel, bool& calledOff)
{
    TDecoded result{picture.Identity(), nullptr, {}};
    calledOff = false;
    try {
        result.Source = picture.DecodeSource(size, cancel);
    } catch (const EPictureFailure& error) {
        if (error.Failure().Kind == TFailureKind::Cancelled)
            calledOff = true;
        else
            result.Failure = error.Failure();
    } catch (const std::exception& error) {
        result.Failure = FailureOf(error, picture.ShownName());
    }
    return result;
}

} // namespace

void TDecodeQueue::RunLoad(const std::shared_ptr<TJob>& job)
{
    QSize size;
    {
        std::lock_guard lock(FMutex);
        job->Started = true;
        size = job->Size;
    }
    TDecoded result{job->Identity, nullptr, {}};
    TPictureRef picture;
    try {
        picture = job->Load();
    } catch (const EPictureFailure& error) {
        result.Failure = error.Failure();
    } catch (const std::exception& error) {
        result.Failure = FailureOf(error, {});
    }
    bool calledOff = FCancel;
    if (picture && !calledOff)
        result = DecodeFor(*picture, size, &FCancel, calledOff);
    result.LoadKey = job->LoadKey;
    result.Loaded = picture;
    Finish(job, std::move(result), !calledOff);
}

void TDecodeQueue::Run(const std::shared_ptr<TJob>& job)
{
    if (job->Load)
        return RunLoad(job);
    TPictureRef picture;
    QSize size;
    {
        std::lock_guard lock(FMutex);
        job->Started = true;
        size = job->Size;
        for (const auto& wanted : job->Wanted)
            if ((picture = wanted.lock()))
                break;
        if (!picture && !job->Checks.empty())
            picture = job->Checks.front().second;
        job->Wanted.clear();
    }
    bool calledOff = true;
    TDecoded result{job->Identity, nullptr, {}};
    if (picture && !FCancel)
        result = DecodeFor(*picture, size, &FCancel, calledOff);
    Finish(job, std::move(result), !calledOff);
}

void TDecodeQueue::Finish(const std::shared_ptr<TJob>& job, TDecoded result, bool deliver)
{
    // The job leaves the pending ones as its result is posted: a request from then on starts a
    // decoding of its own instead of joining one that is over. What was asked for while this
    // one ran is decoded next, unless this result already covers it or failed.
    bool wake = false;
    {
        std::lock_guard lock(FMutex);
        // A decoding called off may have been replaced meanwhile by one of its own.
        if (const auto own = FPending.find(job->Identity); own != FPending.end() && own->second == job)
            FPending.erase(own);
        const bool covered = result.Source && result.Source->width() >= job->Later.width() &&
                             result.Source->height() >= job->Later.height();
        const bool again = !job->Wanted.empty() && !FEnding && !result.Failure && !covered;
        // Work ahead hands out its result only to the cards that joined it meanwhile, and not
        // to those that need it larger: they get the decoding queued for them here.
        const bool handOut = deliver && (!job->Ahead || (!job->Wanted.empty() && !again));
        if (deliver)
            for (auto& check : job->Checks)
                wake = PostCheck(std::move(check.first), result.Failure) || wake;
        if (again) {
            auto next = std::make_shared<TJob>(TJob{.Identity = job->Identity, .Size = job->Later, .Wanted = std::move(job->Wanted)});
            FPending[job->Identity] = next;
            FWaiting.push_back(next);
            FWork.notify_one();
        }
        if (handOut) {
            wake = wake || (FResults.empty() && FChecks.empty());
            FResults.push_back(std::move(result));
        } else {
            // The last decoding may end without a result; the queue's thread hears of it too.
            wake = wake || (FPending.empty() && FResults.empty() && FChecks.empty());
        }
    }
    if (wake)
        FWake.Wake();
}

bool TDecodeQueue::PostCheck(TChecked checked, std::optional<TPictureFailure> failure)
{
    const bool wake = FResults.empty() && FChecks.empty();
    FChecks.push_back(TCheckResult{std::move(checked), std::move(failure)});
    return wake;
}

void TDecodeQueue::RunAhead(const TAheadJob& ahead)
{
    // A file that fails to load or decode here is the turned card's to report, or the check's.
    const auto told = [&](std::optional<TPictureFailure> failure) {
        if (!ahead.Checked || (failure && failure->Kind == TFailureKind::Cancelled))
            return;
        bool wake = false;
        {
            std::lock_guard lock(FMutex);
            wake = PostCheck(ahead.Checked, std::move(failure));
        }
        if (wake)
            FWake.Wake();
    };
    TPictureRef picture;
    try {
        picture = ahead.Load();
    } catch (const EPictureFailure& error) {
        return told(error.Failure());
    } catch (const std::exception& error) {
        return told(FailureOf(error, {}));
    }
    if (!picture || picture->RenderedFromSource(ahead.Size))
        return told(std::nullopt);
    // Pending like a request's decoding, so a card turned meanwhile joins it instead of decoding
    // the file a second time; a check of a file being decoded is told that decoding's outcome.
    std::shared_ptr<TJob> job;
    {
        std::lock_guard lock(FMutex);
        auto& pending = FPending[picture->Identity()];
        if (pending && pending->Joinable()) {
            if (ahead.Checked)
                pending->Checks.emplace_back(ahead.Checked, picture);
            return;
        }
        pending = job = std::make_shared<TJob>(TJob{.Identity = picture->Identity(), .Size = ahead.Size, .Started = true, .Ahead = true,
                                                    .Checks = {}, .AheadCancel = ahead.Cancel, .AheadKey = ahead.Key});
        if (ahead.Checked)
            job->Checks.emplace_back(ahead.Checked, picture);
    }
    bool calledOff = false;
    TDecoded result = DecodeFor(*picture, ahead.Size, ahead.Cancel.get(), calledOff);
    // Work ahead is called off as the queue ends, or when no card joined it and the new cards
    // do not want it (CancelAhead): Finish then hands nothing out and queues nothing more.
    Finish(job, std::move(result), !calledOff);
}

void TDecodeQueue::Deliver()
{
    std::vector<TDecoded> results;
    std::vector<TCheckResult> checks;
    {
        std::lock_guard lock(FMutex);
        results.swap(FResults);
        checks.swap(FChecks);
    }
    for (const TDecoded& result : results)
        FDone(result);
    for (const TCheckResult& check : checks)
        check.Checked(check.Failure);
    if (FIdle && Idle())
        FIdle();
}

void TDecodeQueue::WaitForNext(int timeoutMs)
{
    {
        std::unique_lock lock(FMutex);
        // A result that came meanwhile is handed out at once: waiting for the next decoding to
        // end would wait for one that may take seconds. Work ahead being loaded is pending
        // nowhere yet, and a check waits for it.
        const auto arrived = [this] { return !FResults.empty() || !FChecks.empty(); };
        if (!arrived() && (!FPending.empty() || !FAhead.empty() || !FAheadRunning.empty())) {
            const std::uint64_t before = FFinishedCount;
            FFinished.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return FFinishedCount != before || arrived(); });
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

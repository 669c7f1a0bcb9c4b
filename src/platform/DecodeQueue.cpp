// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecodeQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <vector>

namespace pellarino {

struct TDecodeQueue::TJob {
    std::string Identity;
    QSize Size;
    std::vector<std::weak_ptr<const TPicture>> Wanted;
    bool Started = false;
    // The largest size asked for once the decoding had started.
    QSize Later;
};

TDecodeQueue::TDecodeQueue(TCallback done, int threads) : FDone(std::move(done)), FReceiver(std::make_unique<QObject>())
{
    FPool.setMaxThreadCount(threads > 0 ? threads : std::max(1, QThread::idealThreadCount()));
}

TDecodeQueue::~TDecodeQueue()
{
    FCancel = true;
    FPool.clear();
    FPool.waitForDone();
}

void TDecodeQueue::Request(const TPictureRef& picture, QSize size)
{
    std::shared_ptr<TJob> job;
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
        job = pending;
    }
    FPool.start([this, job] { Run(job); });
}

bool TDecodeQueue::Pending(const std::string& identity)
{
    std::lock_guard lock(FMutex);
    return FPending.contains(identity);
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
        } catch (const EDecodeCancelled&) {
            deliver = false;
        } catch (const std::exception& error) {
            result.Failure = error.what();
        }
    }
    // The job leaves the pending ones before its result is posted: a request from then on
    // starts a decoding of its own instead of joining one that is over. What was asked for
    // while this one ran is decoded next, unless this result already covers it or failed.
    std::shared_ptr<TJob> next;
    {
        std::lock_guard lock(FMutex);
        FPending.erase(job->Identity);
        const bool covered = result.Source && result.Source->width() >= job->Later.width() &&
                             result.Source->height() >= job->Later.height();
        if (!job->Wanted.empty() && !FCancel && result.Failure.empty() && !covered) {
            next = std::make_shared<TJob>(TJob{job->Identity, job->Later, std::move(job->Wanted), false, QSize()});
            FPending[job->Identity] = next;
        }
        ++FFinishedCount;
        FFinished.notify_all();
    }
    if (next)
        FPool.start([this, next] { Run(next); });
    if (deliver)
        QMetaObject::invokeMethod(FReceiver.get(), [this, result] { FDone(result); }, Qt::QueuedConnection);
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
    QCoreApplication::sendPostedEvents(FReceiver.get(), QEvent::MetaCall);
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
        FPool.waitForDone();
        QCoreApplication::sendPostedEvents(FReceiver.get(), QEvent::MetaCall);
        std::lock_guard lock(FMutex);
        if (FPending.empty())
            return;
    }
}

} // namespace pellarino

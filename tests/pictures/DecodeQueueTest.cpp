// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecodeQueue.h"
#include "Errors.h"
#include "PictureFixtures.h"
#include "TempDir.h"

#include <QThread>

#include <jerror.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace pellarino;

namespace {

// A picture whose decoding waits until the test opens the gate, or the decoding is called off.
class TGatedPicture final : public TPicture {
public:
    explicit TGatedPicture(std::string identity)
        : TPicture(std::make_shared<TPictureStore>(), {}, "gated", std::move(identity)) {}

    void Open()
    {
        std::lock_guard lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }
    void WaitUntilStarted()
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FStarted; });
    }
    // Whether it started within the time (for what must not start).
    bool StartsWithin(std::chrono::milliseconds time)
    {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, time, [this] { return FStarted; });
    }
    bool Started() const
    {
        std::lock_guard lock(FMutex);
        return FStarted;
    }
    // Until its decoding has returned its picture.
    void WaitUntilDecoded()
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FDecoded; });
    }
    void WaitUntilCalledOff()
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FCalledOff; });
    }
    bool CalledOff() const
    {
        std::lock_guard lock(FMutex);
        return FCalledOff;
    }
    int Decodings() const
    {
        std::lock_guard lock(FMutex);
        return FDecodings;
    }

protected:
    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        std::unique_lock lock(FMutex);
        FStarted = true;
        ++FDecodings;
        FChanged.notify_all();
        while (!FOpen) {
            if (cancel && *cancel) {
                FCalledOff = true;
                FChanged.notify_all();
                throw EPictureFailure(TPictureFailure::Of(TFailureKind::Cancelled, TFailureDetail::Cancelled, "gated"));
            }
            FChanged.wait_for(lock, std::chrono::milliseconds(5));
        }
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        FDecoded = true;
        FChanged.notify_all();
        return image;
    }

private:
    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    mutable bool FStarted = false;
    mutable bool FCalledOff = false;
    mutable bool FDecoded = false;
    mutable int FDecodings = 0;
    bool FOpen = false;
};

struct TResults {
    std::vector<TDecoded> List;
    Qt::HANDLE Thread = nullptr;
    TDecodeQueue::TCallback Callback()
    {
        return [this](const TDecoded& result) {
            List.push_back(result);
            Thread = QThread::currentThreadId();
        };
    }
};

class DecodeQueueTest : public TInTempDirTest {
protected:
    TPictureRef Load(std::string_view name) { return LoadPicture(Store, name); }
    const TPictureStorePtr Store = std::make_shared<TPictureStore>();
};

} // namespace

TEST_F(DecodeQueueTest, SourcesAndFailuresArriveOnTheThreadThatAsked)
{
    Dir.Write("foto.jpg", fixtures::Jpeg(fixtures::Pattern(320, 240, Qt::darkGreen)));
    Dir.Write("kaputt.jpg", fixtures::JpegWithDamagedData());
    TResults results;
    {
        TDecodeQueue queue(results.Callback());
        const TPictureRef photo = Load("foto.jpg");
        const TPictureRef damaged = Load("kaputt.jpg");
        queue.Request(photo, QSize(32, 24));
        queue.Request(damaged, QSize(32, 24));
        EXPECT_TRUE(results.List.empty()); // nothing is handed out outside the event loop
        queue.WaitForDone();
        ASSERT_EQ(results.List.size(), 2u);
        EXPECT_EQ(results.Thread, QThread::currentThreadId());
        for (const TDecoded& result : results.List) {
            if (result.Identity == photo->Identity()) {
                ASSERT_TRUE(result.Source);
                // 1/8 of the photo covers the size asked for; kept as decoded.
                EXPECT_EQ(result.Source->size(), QSize(40, 30));
                EXPECT_FALSE(result.Failure);
            } else {
                EXPECT_EQ(result.Identity, damaged->Identity());
                EXPECT_FALSE(result.Source);
                ASSERT_TRUE(result.Failure);
                EXPECT_EQ(result.Failure->Kind, TFailureKind::Damaged);
                EXPECT_EQ(FailureMessage(*result.Failure), "JPEG-Fehler #" + std::to_string(JERR_NO_HUFF_TABLE));
            }
        }
    }
}

TEST_F(DecodeQueueTest, WaitingForTheNextResultHandsOutOneThatCameMeanwhileWithoutWaitingForTheOthers)
{
    TResults results;
    TDecodeQueue queue(results.Callback(), 2);
    const auto slow = std::make_shared<TGatedPicture>("langsam");
    queue.Request(slow, QSize(1, 1));
    slow->WaitUntilStarted();
    const auto fast = std::make_shared<TGatedPicture>("schnell");
    fast->Open();
    queue.Request(fast, QSize(1, 1));
    fast->WaitUntilDecoded();
    // Should the wait be for the slow one after all, it ends a while later with both.
    std::mutex mutex;
    std::condition_variable done;
    bool waited = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(5), [&] { return waited; }))
            slow->Open();
    });
    queue.WaitForNext(60000);
    {
        std::lock_guard lock(mutex);
        waited = true;
    }
    done.notify_all();
    watchdog.join();
    ASSERT_EQ(results.List.size(), 1u);
    EXPECT_EQ(results.List[0].Identity, "schnell");
    slow->Open();
    queue.WaitForDone();
    EXPECT_EQ(results.List.size(), 2u);
}

TEST_F(DecodeQueueTest, AFileWaitingIsDecodedOnceAtTheLargestSizeAskedFor)
{
    TResults results;
    TDecodeQueue queue(results.Callback(), 1);
    // Told once every result is handed out, not before.
    std::size_t resultsWhenIdle = 99;
    queue.OnIdle([&] { resultsWhenIdle = results.List.size(); });
    // The only worker is held, so the next requests wait.
    const auto gate = std::make_shared<TGatedPicture>("gate");
    queue.Request(gate, QSize(1, 1));
    gate->WaitUntilStarted();
    Dir.Write("foto.jpg", fixtures::Jpeg(fixtures::Pattern(320, 240, Qt::darkGreen)));
    const TPictureRef card1 = Load("foto.jpg");
    const TPictureRef card2 = Load("foto.jpg");
    queue.Request(card1, QSize(30, 20));
    queue.Request(card2, QSize(20, 40));
    queue.Request(card1, QSize(10, 10));
    EXPECT_FALSE(queue.Idle());
    gate->Open();
    queue.WaitForDone();
    ASSERT_EQ(results.List.size(), 2u);
    EXPECT_EQ(results.List[1].Identity, card1->Identity());
    // Decoded at 1/4 for 30 x 40 (80 x 60); kept up to twice 30 x 40.
    EXPECT_EQ(results.List[1].Source->size(), QSize(60, 60));
    EXPECT_TRUE(queue.Idle());
    EXPECT_EQ(resultsWhenIdle, 2u);
}

TEST_F(DecodeQueueTest, AWaitingFileNoPictureWantsIsSkippedAndTheRunningOneCalledOffAtTheEnd)
{
    TResults results;
    auto gate = std::make_shared<TGatedPicture>("gate");
    {
        TDecodeQueue queue(results.Callback(), 1);
        queue.Request(gate, QSize(1, 1));
        gate->WaitUntilStarted();
        auto unwanted = std::make_shared<TGatedPicture>("unwanted");
        queue.Request(unwanted, QSize(1, 1));
        const std::weak_ptr<TGatedPicture> watched = unwanted;
        unwanted.reset(); // the card shows something else now
        EXPECT_TRUE(watched.expired()) << "the queue holds no picture it waits to decode";
        // The queue ends while the gate is still shut: its decoding is called off, not awaited.
    }
    EXPECT_TRUE(gate->CalledOff());
    EXPECT_TRUE(results.List.empty());
}

TEST_F(DecodeQueueTest, ASizeAskedForWhileTheFileIsDecodedIsDecodedAfterItUnlessTheResultCoversIt)
{
    const struct {
        const char* Name;
        QSize First;
        std::vector<QSize> Meanwhile;
        std::vector<QSize> Sources; // what the results bring, in order
    } cases[] = {
        // The window grew while the small source was decoded; a smaller size joins the larger.
        {"larger", QSize(10, 10), {QSize(40, 30), QSize(5, 5)}, {QSize(10, 10), QSize(40, 30)}},
        {"covered", QSize(40, 30), {QSize(20, 30)}, {QSize(40, 30)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TResults results;
        TDecodeQueue queue(results.Callback(), 1);
        const auto photo = std::make_shared<TGatedPicture>(std::string("foto-") + c.Name);
        queue.Request(photo, c.First);
        photo->WaitUntilStarted();
        for (const QSize size : c.Meanwhile)
            queue.Request(photo, size);
        photo->Open();
        queue.WaitForDone();
        std::vector<QSize> sources;
        for (const TDecoded& result : results.List)
            sources.push_back(result.Source ? result.Source->size() : QSize());
        EXPECT_EQ(sources, c.Sources);
        EXPECT_TRUE(queue.Idle());
    }
}

TEST_F(DecodeQueueTest, ADecodingWaitingWhileTheCurrentFolderChangesReadsTheFileItWasLoadedFrom)
{
    TResults results;
    TDecodeQueue queue(results.Callback(), 1);
    const auto gate = std::make_shared<TGatedPicture>("gate");
    queue.Request(gate, QSize(1, 1));
    gate->WaitUntilStarted();
    Dir.Write("foto.png", fixtures::Encoded(fixtures::Pattern(40, 30, Qt::green), "png"));
    const TPictureRef photo = Load("foto.png");
    queue.Request(photo, QSize(40, 30));
    // Meanwhile the open-picture dialog went to a folder with a picture of the same name.
    TTempDir other;
    other.Write("foto.png", fixtures::Encoded(fixtures::Pattern(40, 30, Qt::red), "png"));
    ASSERT_TRUE(QDir::setCurrent(other.Root()));
    gate->Open();
    queue.WaitForDone();
    ASSERT_EQ(results.List.size(), 2u);
    const TDecoded& result = results.List.back();
    EXPECT_EQ(result.Identity, photo->Identity());
    ASSERT_TRUE(result.Source);
    EXPECT_EQ(result.Source->pixel(2, 2), QColor(Qt::green).rgb());
}

namespace {

// A picture whose decoding is written down in a log the test reads.
class TLoggedPicture final : public TPicture {
public:
    TLoggedPicture(std::string name, std::vector<std::string>& log, std::mutex& mutex)
        : TPicture(std::make_shared<TPictureStore>(), {}, name, name), FLog(log), FMutex(mutex) {}

protected:
    QImage Decode(QSize size, const std::atomic<bool>*) const override
    {
        std::lock_guard lock(FMutex);
        FLog.push_back(FShownName);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        return image;
    }

private:
    std::vector<std::string>& FLog;
    std::mutex& FMutex;
};

} // namespace

TEST_F(DecodeQueueTest, ATurnedCardsPictureGoesBeforeThePicturesDecodedAhead)
{
    std::mutex mutex;
    std::vector<std::string> log;
    const auto note = [&](const std::string& what) {
        std::lock_guard lock(mutex);
        log.push_back(what);
    };
    const auto logged = [&] {
        std::lock_guard lock(mutex);
        return log;
    };
    TResults results;
    TDecodeQueue queue(results.Callback(), 1);
    // The work ahead decodes A, which takes as long as the test wants; B waits behind it.
    const auto a = std::make_shared<TGatedPicture>("A");
    const auto b = std::make_shared<TLoggedPicture>("B", log, mutex);
    queue.RequestAhead([&] { note("load A"); return a; }, QSize(8, 8));
    a->WaitUntilStarted();
    queue.RequestAhead([&] { note("load B"); return b; }, QSize(8, 8));
    // A card is turned: its picture is decoded and handed out while A is still being decoded.
    const auto turned = std::make_shared<TLoggedPicture>("turned", log, mutex);
    queue.Request(turned, QSize(8, 8));
    for (int tries = 0; tries < 100 && results.List.empty(); ++tries)
        queue.WaitForNext(100);
    ASSERT_EQ(results.List.size(), 1u) << "the turned card waited for the work ahead";
    EXPECT_EQ(results.List.front().Identity, "turned");
    EXPECT_EQ(logged(), (std::vector<std::string>{"load A", "turned"}));
    // Then the work ahead goes on in its order; it hands nothing out but keeps the sources.
    a->Open();
    queue.WaitForDone();
    EXPECT_EQ(logged(), (std::vector<std::string>{"load A", "turned", "load B", "B"}));
    EXPECT_EQ(results.List.size(), 1u);
    EXPECT_NE(a->RenderedFromSource(QSize(8, 8)), nullptr);
    EXPECT_NE(b->RenderedFromSource(QSize(8, 8)), nullptr);
}

TEST_F(DecodeQueueTest, NothingIsStartedAheadWhileTheTurnedCardsKeepEveryWorkerBusy)
{
    TResults results;
    TDecodeQueue queue(results.Callback(), 1);
    // The work ahead is decoding A when a card is turned, which keeps the only worker busy.
    const auto a = std::make_shared<TGatedPicture>("A");
    queue.RequestAhead([&] { return a; }, QSize(8, 8));
    a->WaitUntilStarted();
    const auto turned = std::make_shared<TGatedPicture>("turned");
    queue.Request(turned, QSize(8, 8));
    turned->WaitUntilStarted();
    const auto b = std::make_shared<TGatedPicture>("B");
    queue.RequestAhead([&] { return b; }, QSize(8, 8));
    // A, already running, ends; B waits for the turned card instead of being decoded beside
    // it, with its whole photo in memory too.
    a->Open();
    EXPECT_FALSE(b->StartsWithin(std::chrono::milliseconds(300)));
    turned->Open();
    EXPECT_TRUE(b->StartsWithin(std::chrono::seconds(10)));
    b->Open();
    queue.WaitForDone();
    ASSERT_EQ(results.List.size(), 1u);
    EXPECT_EQ(results.List.front().Identity, "turned");
}

TEST_F(DecodeQueueTest, AheadWorkDroppedByANewDealAndFailuresAheadStayQuiet)
{
    TResults results;
    TDecodeQueue queue(results.Callback(), 1);
    const auto gate = std::make_shared<TGatedPicture>("gate");
    queue.RequestAhead([&] { return gate; }, QSize(8, 8));
    gate->WaitUntilStarted();
    bool loaded = false;
    queue.RequestAhead([&] { loaded = true; return TPictureRef(); }, QSize(8, 8));
    queue.CancelAhead();
    // A file that cannot be read fails ahead without a word.
    queue.RequestAhead([&] { return Load("fehlt.jpg"); }, QSize(8, 8));
    gate->Open();
    queue.WaitForDone();
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(results.List.empty());
    EXPECT_TRUE(queue.Idle());
}

TEST_F(DecodeQueueTest, ACardTurnedWhileItsPictureIsDecodedAheadJoinsThatDecoding)
{
    TResults results;
    TDecodeQueue queue(results.Callback(), 2);
    const auto photo = std::make_shared<TGatedPicture>("foto");
    queue.RequestAhead([&] { return photo; }, QSize(8, 8));
    photo->WaitUntilStarted();
    // The turned card's picture is the one being decoded ahead: no second decoding, and the card
    // gets the result.
    queue.Request(photo, QSize(8, 8));
    photo->Open();
    queue.WaitForDone();
    ASSERT_EQ(results.List.size(), 1u);
    EXPECT_EQ(results.List.front().Identity, "foto");
    ASSERT_TRUE(results.List.front().Source);
    EXPECT_EQ(photo->Decodings(), 1);
    EXPECT_FALSE(photo->CalledOff());
}

TEST_F(DecodeQueueTest, AChecksOutcomeIsToldOnTheQueuesThreadWhetherTheFileLoadsDecodesOrFails)
{
    Dir.Write("foto.jpg", fixtures::Jpeg(fixtures::Pattern(320, 240, Qt::darkGreen)));
    Dir.Write("kaputt.jpg", fixtures::JpegWithDamagedData());
    const std::string cut = fixtures::Jpeg(fixtures::Pattern(320, 240, Qt::darkGreen));
    Dir.Write("halb.jpg", cut.substr(0, cut.size() / 2));
    const struct {
        const char* Name;
        std::optional<TFailureKind> Failure;
    } cases[] = {
        {"foto.jpg", std::nullopt},
        {"fehlt.jpg", TFailureKind::Unreadable},   // fails as it loads
        {"kaputt.jpg", TFailureKind::Damaged},     // fails as its header is read
        {"halb.jpg", TFailureKind::Damaged},       // fails only as it is decoded
    };
    TResults results;
    TDecodeQueue queue(results.Callback(), 2);
    std::vector<std::string> told;
    Qt::HANDLE thread = nullptr;
    for (const auto& c : cases)
        queue.RequestChecked([this, name = c.Name] { return Load(name); }, QSize(40, 30),
                             [&, name = std::string(c.Name)](const std::optional<TPictureFailure>& failure) {
                                 told.push_back(name + (failure ? ":" + std::to_string(static_cast<int>(failure->Kind)) : ""));
                                 thread = QThread::currentThreadId();
                             });
    queue.WaitForDone();
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(c.Name + (c.Failure ? ":" + std::to_string(static_cast<int>(*c.Failure)) : ""));
    std::sort(told.begin(), told.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(told, expected);
    EXPECT_EQ(thread, QThread::currentThreadId());
    // Checks hand out no sources, and what was decoded is kept for the cards.
    EXPECT_TRUE(results.List.empty());
    EXPECT_TRUE(Load("foto.jpg")->RenderedFromSource(QSize(40, 30)));
}

TEST_F(DecodeQueueTest, ACheckOfAFileBeingDecodedIsToldThatDecodingsOutcomeAndADroppedCheckNothing)
{
    const int told = [] {
        int count = 0;
        TResults results;
        TDecodeQueue queue(results.Callback(), 2);
        const auto photo = std::make_shared<TGatedPicture>("foto");
        queue.Request(photo, QSize(8, 8));
        photo->WaitUntilStarted();
        // Taken by the worker ahead while the card's decoding runs: no second decoding.
        queue.RequestChecked([&] { return photo; }, QSize(8, 8), [&](const std::optional<TPictureFailure>& failure) {
            EXPECT_FALSE(failure);
            ++count;
        });
        photo->Open();
        queue.WaitForDone();
        EXPECT_EQ(photo->Decodings(), 1);
        EXPECT_EQ(results.List.size(), 1u);
        return count;
    }();
    EXPECT_EQ(told, 1);

    // With one worker busy with a card, the check waits, and a new deal drops it untold.
    TResults results;
    TDecodeQueue queue(results.Callback(), 1);
    const auto photo = std::make_shared<TGatedPicture>("foto");
    queue.Request(photo, QSize(8, 8));
    photo->WaitUntilStarted();
    bool dropped = true;
    queue.RequestChecked([&] { return photo; }, QSize(8, 8), [&](const std::optional<TPictureFailure>&) { dropped = false; });
    queue.CancelAhead();
    photo->Open();
    queue.WaitForDone();
    EXPECT_TRUE(dropped);
}

TEST_F(DecodeQueueTest, ALoadRequestedForATurnedCardGoesFirstAndComesBackWithItsPictureOrItsFailure)
{
    Dir.Write("foto.jpg", fixtures::Jpeg(fixtures::Pattern(320, 240, Qt::darkGreen)));
    TResults results;
    TDecodeQueue queue(results.Callback(), 1);
    // The one worker is busy; a decoding and two loads wait behind it.
    const auto busy = std::make_shared<TGatedPicture>("busy");
    queue.Request(busy, QSize(8, 8));
    busy->WaitUntilStarted();
    const auto waiting = std::make_shared<TGatedPicture>("waiting");
    waiting->Open();
    queue.Request(waiting, QSize(8, 8));
    int loads = 0;
    queue.RequestLoad("foto", [&] { ++loads; return Load("foto.jpg"); }, QSize(40, 30));
    queue.RequestLoad("foto", [&] { ++loads; return Load("foto.jpg"); }, QSize(40, 30)); // shares the first
    queue.RequestLoad("fehlt", [&] { return Load("fehlt.jpg"); }, QSize(40, 30));
    busy->Open();
    queue.WaitForDone();
    ASSERT_EQ(results.List.size(), 4u);
    EXPECT_EQ(results.List[0].Identity, "busy");
    // The loads went before the decoding that waited, the last asked for first.
    EXPECT_EQ(results.List[1].LoadKey, "fehlt");
    ASSERT_TRUE(results.List[1].Failure);
    EXPECT_EQ(results.List[1].Failure->Kind, TFailureKind::Unreadable);
    EXPECT_FALSE(results.List[1].Loaded);
    EXPECT_EQ(results.List[2].LoadKey, "foto");
    ASSERT_TRUE(results.List[2].Loaded);
    EXPECT_EQ(results.List[2].Identity, results.List[2].Loaded->Identity());
    ASSERT_TRUE(results.List[2].Source);
    EXPECT_GE(results.List[2].Source->width(), 40);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(results.List[3].Identity, "waiting");
}

TEST_F(DecodeQueueTest, WorkAheadForAPictureTheNewCardsDoNotShowIsCalledOffUnlessACardWaitsForIt)
{
    TResults results;
    TDecodeQueue queue(results.Callback(), 4);
    const auto gone = std::make_shared<TGatedPicture>("weg");
    const auto kept = std::make_shared<TGatedPicture>("bleibt");
    const auto joined = std::make_shared<TGatedPicture>("umgedreht");
    queue.RequestAhead([&] { return gone; }, QSize(8, 8), "weg");
    queue.RequestAhead([&] { return kept; }, QSize(8, 8), "bleibt");
    queue.RequestAhead([&] { return joined; }, QSize(8, 8), "umgedreht");
    for (const auto& picture : {gone, kept, joined})
        picture->WaitUntilStarted();
    // A card waits for the third one.
    queue.Request(joined, QSize(8, 8));
    // New cards: only "bleibt" of them is still shown.
    queue.CancelAhead([](const std::string& key) { return key == "bleibt"; });
    gone->WaitUntilCalledOff();
    // Turned now, the picture called off is decoded anew for its card.
    queue.Request(gone, QSize(8, 8));
    for (const auto& picture : {gone, kept, joined})
        picture->Open();
    queue.WaitForDone();
    EXPECT_TRUE(gone->CalledOff());
    EXPECT_FALSE(kept->CalledOff());
    EXPECT_FALSE(joined->CalledOff());
    std::vector<std::string> handedOut;
    for (const TDecoded& result : results.List)
        if (result.Source)
            handedOut.push_back(result.Identity);
    std::sort(handedOut.begin(), handedOut.end());
    EXPECT_EQ(handedOut, (std::vector<std::string>{"umgedreht", "weg"}));
    EXPECT_EQ(gone->Decodings(), 2);
}

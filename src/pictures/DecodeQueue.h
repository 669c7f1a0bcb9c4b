// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Picture.h"
#include "Wake.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pellarino {

// What decoding a picture's source gave: the source, or why there is none.
struct TDecoded {
    std::string Identity;
    std::shared_ptr<const QImage> Source;
    std::optional<TPictureFailure> Failure;
    // For a decoding RequestLoad asked for: its key, and the picture loaded (none when the load
    // failed).
    std::string LoadKey = {};
    TPictureRef Loaded = {};
};

// Decodes pictures' sources on worker threads, so a board of photos never holds the window.
// At most one decoding per file runs or waits at a time; a request for a file already waiting
// only raises the size it is decoded at, and one for a file being decoded at a smaller size is
// decoded once that is done. A waiting decoding that no picture wants any more is skipped.
// Results are handed to the callback on the thread that made the queue, in its event loop.
//
// Threads: Request, Idle and the Wait functions are called on the thread that made the
// queue. The workers are the queue's own std::threads; every hand-over between them and that
// thread goes through FMutex, and the results' wake-up through a TWake, so the queue's
// synchronisation is all of a kind ThreadSanitizer can see (unlike QThreadPool's and posted
// events', which are futexes inside Qt).
class TDecodeQueue {
public:
    using TCallback = std::function<void(const TDecoded&)>;
    // threads 0: as many as the machine has cores.
    explicit TDecodeQueue(TCallback done, int threads = 0);
    // Calls off what runs, drops what waits, and waits for the workers.
    ~TDecodeQueue();
    TDecodeQueue(const TDecodeQueue&) = delete;
    TDecodeQueue& operator=(const TDecodeQueue&) = delete;

    void Request(const TPictureRef& picture, QSize size);
    // Loads a picture on a worker and then decodes it at size, before every other request: for
    // a card turned before its picture was loaded. Requests of one key while it waits or runs
    // share it. A picture that fails to load comes back as a failure, as one that fails to
    // decode does.
    void RequestLoad(const std::string& key, std::function<TPictureRef()> load, QSize size);
    // Decodes a picture before anybody shows it, so its card shows it at once when turned: load
    // runs on a worker (it loads the file, which the window's thread then need not), and the
    // source at size is kept in the picture's store. Every request goes first: the work ahead
    // has workers of its own (one fewer than the requests', at least one), which run at the
    // lowest priority, so they take only what processor time the requests leave, and start
    // nothing while the requests keep all their workers busy. A card turned
    // while its picture is decoded ahead joins that decoding. Nothing is handed out; a
    // picture that fails here fails again, with its message, when its card is turned.
    // key names the picture for CancelAhead.
    void RequestAhead(std::function<TPictureRef()> load, QSize size, std::string key = {});
    // What checking a picture found: its failure, or none when it can be shown.
    using TChecked = std::function<void(const std::optional<TPictureFailure>& failure)>;
    // Work ahead whose outcome is told: checked is called on the queue's thread once the picture
    // has loaded and been decoded at size (or was already), or has failed on the way. A check of
    // a file that is being decoded waits for that decoding's outcome. Like all work ahead, a
    // check that CancelAhead drops or the queue's end calls off is never told.
    void RequestChecked(std::function<TPictureRef()> load, QSize size, TChecked checked);
    // Drops the ahead work still waiting (the cards were dealt anew); what runs ends by itself.
    // With stillWanted, also calls off the work ahead that runs for a picture it no longer
    // wants (by the key it was asked with) and that no card has joined: a long decoding of a
    // photo the new cards do not show ends with its helper. A card turned later for it decodes
    // it anew.
    void CancelAhead(const std::function<bool(const std::string& key)>& stillWanted = {});
    // Called on the queue's thread whenever results were handed out and no decoding waits or
    // runs any more (also when the last one ended without a result).
    void OnIdle(std::function<void()> idle) { FIdle = std::move(idle); }
    // Whether no decoding waits, runs or has a result not yet handed out (ahead work aside).
    bool Idle();
    // Waits until every decoding is done, ahead work included, and hands out the results (for
    // tests and benchmarks).
    void WaitForDone();
    // Waits until the next decoding is done or the time is up, and hands out what is done; a
    // result already there is handed out at once.
    void WaitForNext(int timeoutMs);
    // For a control waiting for its pictures: runs ask (which asks for what is missing and
    // draws what is there) until done() holds, waiting for the decodings in between; at most
    // timeoutMs (-1: no limit). Whether done() holds.
    bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& ask, int timeoutMs);

private:
    struct TJob;
    struct TAheadJob {
        std::function<TPictureRef()> Load;
        QSize Size;
        std::shared_ptr<std::atomic<bool>> Cancel;
        TChecked Checked; // may be empty
        std::string Key{};
    };
    struct TCheckResult {
        TChecked Checked;
        std::optional<TPictureFailure> Failure;
    };
    void Work();
    void WorkAhead();
    void StartAheadWorker();
    void Run(const std::shared_ptr<TJob>& job);
    void RunLoad(const std::shared_ptr<TJob>& job);
    void RunAhead(const TAheadJob& ahead);
    // Ends a decoding: hands its result out (work ahead only to the cards that joined it) and
    // has what was asked for meanwhile decoded next.
    void Finish(const std::shared_ptr<TJob>& job, TDecoded result, bool deliver);
    // Posts a check's outcome; FMutex is held. Whether the queue's thread must be woken.
    bool PostCheck(TChecked checked, std::optional<TPictureFailure> failure);
    // Hands the results posted so far to the callback, on the queue's own thread.
    void Deliver();

    TCallback FDone;
    std::function<void()> FIdle; // set and called on the queue's thread only
    const std::size_t FThreads;
    std::atomic<bool> FCancel{false};
    TWake FWake; // results are waiting
    std::mutex FMutex;
    // Under FMutex:
    std::condition_variable FWork;      // a job waits, or the queue ends
    std::condition_variable FAheadWork; // work ahead waits, or the queue ends
    std::condition_variable FFinished; // a decoding is done
    std::unordered_map<std::string, std::shared_ptr<TJob>> FPending;
    std::deque<std::shared_ptr<TJob>> FWaiting; // not yet taken by a worker
    std::vector<TDecoded> FResults;             // posted, not yet handed out
    std::vector<TCheckResult> FChecks;          // the same for checks
    std::deque<TAheadJob> FAhead;               // ahead work not yet taken
    std::vector<std::shared_ptr<std::atomic<bool>>> FAheadRunning; // the cancel flags of what runs
    std::size_t FRunning = 0;
    std::uint64_t FFinishedCount = 0;
    bool FEnding = false;
    // Started when first needed; touched by the queue's own thread only.
    std::vector<std::thread> FWorkers;
    std::vector<std::thread> FAheadWorkers;
};

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "DecodeQueue.h"
#include "ListFile.h"
#include "PictureStore.h"

#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellarino {

// The picture list editor's check of its pictures: each picture line's file is loaded and
// decoded at card size in the background, through the game's picture pipeline, so a photo the
// game cannot show is found while the parent is still at the list and not when a child turns
// its card. The window's thread only finds each file (as the game does before decoding ahead);
// opening, reading and decoding happen on the queue's workers, behind everything else.
//
// Threads: every function is called on the window's thread, and so are the callbacks.
class TListCheck {
public:
    // A picture that will fail: its name as the list shows it, and the failure's message.
    struct TFailed {
        QString Name;
        QString Message;
    };
    // Called whenever checks have ended (so marks may change).
    std::function<void()> OnChanged;
    // Called once every picture of one CheckAdded is checked, with those of them that fail (in
    // their order), when there are any.
    std::function<void(const std::vector<TFailed>& failed)> OnAddedFailed;

    // How a line's picture is loaded on a worker, from the file found for it: LoadPicture's way
    // unless a test hands in its own.
    using TLoad = std::function<TPictureRef(const std::string& line, const std::string& path)>;

    // Pictures are decoded at cardSize into pictures, the game's store, so the game's cards find
    // them ready.
    TListCheck(TPictureStorePtr pictures, QSize cardSize, TLoad load = {});
    TListCheck(const TListCheck&) = delete;
    TListCheck& operator=(const TListCheck&) = delete;

    // Checks the picture lines among lines that have not been checked yet; nothing is told.
    void Check(const TLines& lines);
    // Checks the picture lines among lines again (the file may have changed since), and tells
    // OnAddedFailed of those that fail once all of them are checked.
    void CheckAdded(const TLines& lines);

    // The failure's message for a line: none while it is being checked, when its picture can be
    // shown or when it is no picture line.
    std::optional<QString> FailureOf(const std::string& line) const;
    // How many pictures are still being checked.
    int Running() const { return FRunning; }
    // Waits until every check has been told (for tests).
    void WaitForDone() { FQueue.WaitForDone(); }

    // The text of the box after adding: the first kNamed pictures with their messages, then
    // how many more.
    static QString AddedFailedMessage(const std::vector<TFailed>& failed);

private:
    struct TState {
        int Generation = 0;
        bool Done = false;
        std::optional<QString> Message;
    };
    struct TBatch {
        std::vector<std::string> Keys; // in the added order
        int Left = 0;
    };
    // Starts a check of a picture line's file unless one is known and again is false; the key
    // it is kept under, or none for a line that is no picture.
    std::optional<std::string> Start(const std::string& line, bool again);
    void Checked(const std::string& key, int generation, const std::optional<TPictureFailure>& failure);

    QSize FCardSize;
    TLoad FLoad;
    std::map<std::string, TState> FStates; // by the line's stored path
    std::vector<std::shared_ptr<TBatch>> FBatches;
    int FRunning = 0;
    TDecodeQueue FQueue; // last: its workers end before the rest goes
};

} // namespace pellarino

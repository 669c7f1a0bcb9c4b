// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QTimer>

#include <functional>
#include <string>

namespace pellarino {

// Pictures that failed while the board was being shown, reported together: a card turned by the
// player gives one box, "Alle umdrehen" one box for all of its failures (found while loading or
// later while decoding), and never does a box open on top of another.
//
// Failures are collected; the box is shown from the event loop once no decoding is under way
// (busy() turns false and Settled() is called), so failures that arrive one after the other
// from the decode workers end up in the same box.
class TPictureFailures {
public:
    using TShow = std::function<void(const std::string& message)>;
    TPictureFailures(std::function<bool()> busy, TShow show);

    // count pictures failed; message is the first one's.
    void Add(const std::string& message, int count = 1);
    // No decoding is under way any more.
    void Settled();

    // The text of the one box: the message itself for one picture, else how many failed and the
    // first one's message.
    static std::string Message(const std::string& first, int count);

private:
    void Show();

    std::function<bool()> FBusy;
    TShow FShow;
    QTimer FTimer; // shows from the event loop: failures arrive in the middle of a control's work
    std::string FFirst;
    int FCount = 0;
    bool FShowing = false;
};

} // namespace pellarino

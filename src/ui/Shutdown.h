// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace pellarino {

// Ends the program when the system asks it to (a termination signal, the session's end) the
// way the main window's close box does, so that the settings are stored on the way out.
//
// What stands in the way is taken down first, one per turn of the event loop: an open menu or
// a modal dialog is closed as its Esc or close box would (the editor discards its changes, as
// with "Abbrechen"), then the main window is closed. A pause still running finishes first, as
// with the close box. Should something refuse to close, all event loops are told to end 2 s
// after the request; the main window is then destroyed as usual and stores the settings.
class TShutdown final : public QObject {
    Q_OBJECT
public:
    // elapsedMs: the milliseconds since the request, for tests; by default the real ones.
    explicit TShutdown(QObject* parent = nullptr, std::function<qint64()> elapsedMs = {});

    // Starts taking the windows down; a second request changes nothing.
    void Request();
    bool Requested() const { return FRequested; }

    // How long the windows are given before the event loops are ended regardless.
    static constexpr int kGraceMs = 2000;

private:
    void Step();

    QTimer FTimer;
    QElapsedTimer FSince;
    std::function<qint64()> FElapsedMs;
    bool FRequested = false;
};

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>

#include <memory>


namespace pellarino {

// SIGTERM, SIGINT and SIGHUP, delivered through the event loop: the handler only writes the
// signal's number into a pipe, whose reading end a socket notifier watches, so Received() is
// emitted on the thread that made this object, from whichever event loop (nested ones too) runs
// next. A second signal while the first is being answered ends the program at once, by the
// signal's own default action.
//
// One object per process: the handler finds its pipe through a global.
class TTerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~TTerminationSignals() override;

    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

signals:
    void Received(int signal);

private:
    struct TWatch;
    std::unique_ptr<TWatch> FWatch;
};

} // namespace pellarino

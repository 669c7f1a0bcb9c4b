// SPDX-License-Identifier: GPL-2.0-or-later
#include "Shutdown.h"

#include "Memory.h"

#include <QApplication>
#include <QWidget>

namespace pellarino {

namespace {

// Often enough that a dialog's nested loop, once ended, is followed quickly by the next step.
constexpr int kStepMs = 20;

} // namespace

TShutdown::TShutdown(QObject* parent, std::function<qint64()> elapsedMs) : QObject(parent), FElapsedMs(std::move(elapsedMs))
{
    if (!FElapsedMs)
        FElapsedMs = [this] { return FSince.elapsed(); };
    FTimer.setInterval(kStepMs);
    connect(&FTimer, &QTimer::timeout, this, &TShutdown::Step);
}

void TShutdown::Request()
{
    if (FRequested)
        return;
    FRequested = true;
    FSince.start();
    FTimer.start();
    // The first step at once, in whichever event loop delivered the request.
    Step();
}

void TShutdown::Step()
{
    if (FElapsedMs() >= kGraceMs) {
        FTimer.stop();
        // Ends every event loop, nested ones too, and makes new ones end at once; main()
        // then destroys the main window, which stores the settings.
        if (frmZoravel)
            frmZoravel->hide();
        QCoreApplication::exit(0);
        return;
    }
    // One window per step: closing a dialog returns to the handler that opened it only once
    // this step is over, and that handler may show something of its own.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        return;
    }
    // Not made yet, or still being made: its creation may be showing a box.
    if (!frmZoravel)
        return;
    FTimer.stop();
    frmZoravel->close();
}

} // namespace pellarino

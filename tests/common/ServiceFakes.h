// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Stand-ins for the main window's services, for the widget tests and the benchmarks.

#include "Pause.h"
#include "TitleMusic.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// A pause step that handles events but never sleeps; it may run a command nested in it.
class TQuickPause final : public pellarino::IPause {
public:
    int Steps = 0;
    std::function<void()> During;
    bool HandleEvents = true; // off where only the program's own work is measured
    void Step() override
    {
        ++Steps;
        if (auto during = During)
            during();
        if (HandleEvents)
            QCoreApplication::processEvents();
    }
    // Waits in the event loop until done() holds, as long as it takes (at most a few seconds):
    // a picture being decoded always arrives within the step, so tests need no timing.
    void StepUntil(const std::function<bool()>& done) override
    {
        Step();
        if (!HandleEvents || done())
            return;
        QEventLoop wait;
        QTimer::singleShot(kLongestStepMs, &wait, &QEventLoop::quit);
        FWake = [&wait, &done] {
            if (done())
                wait.quit();
        };
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        FWake = nullptr;
    }
    void Wake() override
    {
        if (auto wake = FWake)
            wake();
    }
    static constexpr int kLongestStepMs = 5000;

private:
    std::function<void()> FWake;
};

// A title music that only keeps its state, and logs what was asked of it.
class TFakeMusic final : public pellarino::ITitleMusic {
public:
    explicit TFakeMusic(QStringList* log = nullptr, int* deviceMoves = nullptr) : FLog(log), FDeviceMoves(deviceMoves) {}
    void Start() override
    {
        Log("start");
        FState = pellarino::TMusicState::Playing;
    }
    void Stop() override
    {
        Log("stop");
        FState = pellarino::TMusicState::Stopped;
    }
    void Close() override
    {
        Log("close");
        FState = pellarino::TMusicState::NotOpen;
    }
    void Seek(double seconds) override { FPosition = seconds; }
    double Position() const override { return FPosition; }
    double Length() const override { return 10; }
    pellarino::TMusicState State() const override { return FState; }
    void SetFinishedHandler(std::function<void()> handler) override { FFinished = std::move(handler); }
    // The piece plays to its end, and the end is told as the real element tells it.
    void PlayToTheEnd()
    {
        FPosition = Length();
        FState = pellarino::TMusicState::Stopped;
        if (FFinished)
            FFinished();
    }
    void UseSoundDevice() override
    {
        if (FDeviceMoves)
            ++*FDeviceMoves;
    }

private:
    void Log(const char* what)
    {
        if (FLog)
            *FLog << QString::fromLatin1(what);
    }
    QStringList* FLog;
    int* FDeviceMoves;
    pellarino::TMusicState FState = pellarino::TMusicState::Stopped;
    double FPosition = 0;
    std::function<void()> FFinished;
};

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Memory.h"
#include "MessageBoxes.h"
#include "ServiceFakes.h"
#include "RegFileStore.h"

#include <QDir>
#include <QStringList>
#include <QColor>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <random>

std::map<QString, std::function<std::unique_ptr<QObject>()>>& UiSuites();

#define UI_SUITE(Class) \
    static const bool Class##Registered = [] { \
        UiSuites()[QStringLiteral(#Class)] = [] { return std::make_unique<Class>(); }; \
        return true; \
    }()

// Message boxes that are recorded and answered instead of shown.
class TRecordingBoxes final : public pellarino::IMessageBoxes {
public:
    TRecordingBoxes() { pellarino::SetMessageBoxes(this); }
    ~TRecordingBoxes() override { pellarino::SetMessageBoxes(nullptr); }
    QStringList Shown;
    bool Answer = true;
    void Information(const QString& text) override { Shown << "info: " + text; }
    bool Confirm(const QString& text) override
    {
        Shown << "confirm: " + text;
        return Answer;
    }
    void Error(const QString& text) override { Shown << "error: " + text; }
};

// Deterministic draws; the window's seeding from the clock is ignored.
class TFixedRandom final : public pellarino::IRandom {
public:
    std::int32_t Draw(std::int32_t n) override
    {
        return n <= 0 ? 0 : std::uniform_int_distribution<std::int32_t>(0, n - 1)(FEngine);
    }

private:
    std::mt19937 FEngine{4711};
};

// A game folder in a temporary directory, made the current directory while it lives:
// a list of pictures, the pictures and the card back, and a settings file beside them.
class TGameFolder {
public:
    explicit TGameFolder(int pictures = 12, bool withList = true);
    ~TGameFolder();
    QString Path(const QString& name) const { return FDir.filePath(name); }
    void WriteList(const QByteArray& bytes) const;
    void WriteSettings(const QByteArray& bytes) const;
    QByteArray ReadList() const;
    std::string SettingsFile() const { return Path(QStringLiteral("config/Pellarino.reg")).toStdString(); }
    // The colour of the folder's picture at a play list position; its middle is darker.
    static QColor PictureColour(int index);

private:
    QTemporaryDir FDir;
    QString FOld;
};

// The main window with every outside service replaced.
struct TWindowUnderTest {
    explicit TWindowUnderTest(const TGameFolder& folder);
    ~TWindowUnderTest();
    // Shows the window and waits until it is on the (offscreen) screen.
    bool Show();

    QStringList MusicLog;
    TQuickPause Pause;
    TFixedRandom Random;
    pellarino::TRegFileStore Store;
    int Beeps = 0;
    std::unique_ptr<pellarino::TfrmZoravel> Window;
};

// The picture a card's control shows: "" (nothing), "back", or the file name part; one that is
// being loaded is waited for.
QString Showing(pellarino::TfrmZoravel& window, int card);
// A point on a card's picture, in the board's coordinates (where a click turns it).
QPoint OnCard(const pellarino::TfrmZoravel& window, int card);

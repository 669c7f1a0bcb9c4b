// SPDX-License-Identifier: GPL-2.0-or-later
#include "UiFixtures.h"

#include "CardBoard.h"
#include "Game.h"
#include "PictureFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using namespace pellarino;

// The fixtures put a real game folder on disk and a real window over it, so a test can drive the
// game with the mouse and read the outcome from the card controls. The folder has to be built
// before the window, because the window's store takes the path of its settings file from it. A
// test then asks OnCard where to click and Showing what a card displays.
TGameFolder::TGameFolder(int pictures, bool withList) : FOld(QDir::currentPath())
{
    QDir dir(FDir.path());
    dir.mkpath(QStringLiteral("Bilder/Tiere"));
    dir.mkpath(QStringLiteral("config"));
    auto write = [&](const QString& name, const std::string& bytes) { fixtures::WriteFile(dir.filePath(name), bytes); };
    write(QStringLiteral("Bilder/Blattteil.jpg"), fixtures::Jpeg(fixtures::Pattern(32, 32, QColor(0x3949AB))));
    QByteArray list = ";Tiere\r\n;=====\r\n";
    for (int i = 0; i < pictures; ++i) {
        const QString name = QStringLiteral("Bild%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        write(QStringLiteral("Bilder/Tiere/") + name, fixtures::Jpeg(fixtures::Pattern(32, 32, PictureColour(i))));
        list += "Bilder\\Tiere\\" + name.toLatin1() + "\r\n";
    }
    if (withList)
        WriteList(list);
    // The list names its pictures relative to the game folder, so they are found only while this
    // folder is the current one.
    QDir::setCurrent(FDir.path());
}

QColor TGameFolder::PictureColour(int index)
{
    // 29 and 360 share no factor, so hues repeat only after 360 pictures: index 12 gives 348,
    // index 13 gives 377 % 360 = 17.
    return QColor::fromHsv(index * 29 % 360, 200, 230);
}

TGameFolder::~TGameFolder()
{
    // This runs before FDir is destroyed, so the temporary folder is no longer the current one
    // when it is removed.
    QDir::setCurrent(FOld);
}

void TGameFolder::WriteList(const QByteArray& bytes) const
{
    QFile file(Path(QStringLiteral("Bilderliste.TXT")));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

void TGameFolder::WriteSettings(const QByteArray& bytes) const
{
    QFile file(QString::fromStdString(SettingsFile()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray TGameFolder::ReadList() const
{
    QFile file(Path(QStringLiteral("Bilderliste.TXT")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TWindowUnderTest::TWindowUnderTest(const TGameFolder& folder) : Store(folder.SettingsFile())
{
    TZoravelServices services;
    services.OpenMusic = [this] { return std::make_unique<TFakeMusic>(&MusicLog); };
    services.Pause = &Pause;
    services.Random = &Random;
    services.Store = &Store;
    services.Beep = [this] { ++Beeps; };
    Window = std::make_unique<TfrmZoravel>(services);
}

bool TWindowUnderTest::Show()
{
    Window->show();
    return QTest::qWaitForWindowExposed(Window.get());
}

TWindowUnderTest::~TWindowUnderTest()
{
    // The window was given pointers to the pause, the random source and the store, so it must go
    // before them.
    Window.reset();
}

QString Showing(TfrmZoravel& window, int card)
{
    const TCardFrame* cell = window.Board()->Card(card);
    // A picture still loading on a worker is what the card is about to show.
    if (cell && !cell->Loading().empty())
        window.Board()->WaitForDecodings();
    if (!cell || !cell->HasPicture())
        return QString();
    const QString name = QString::fromStdString(cell->Picture()->ShownName());
    if (name == QString::fromLatin1(kCardBack))
        return QStringLiteral("back");
    // Bilder\Tiere\Bild03.jpg becomes Bild03.jpg.
    return name.section(QLatin1Char('\\'), -1);
}

QPoint OnCard(const TfrmZoravel& window, int card)
{
    const TCardFrame* cell = window.Board()->Card(card);
    return cell->ImageRect().center() - window.Board()->pos();
}

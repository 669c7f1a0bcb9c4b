// SPDX-License-Identifier: GPL-2.0-or-later
#include "GameFixtures.h"
#include "CardBoard.h"
#include "UiFixtures.h"

#include <QtTest>

using namespace pellarino;
using fixtures::PartnerOf;

namespace {

// The first card in play whose picture differs from the given card's, or 0.
int OtherPictureThan(const TGame& game, int card)
{
    for (int n = 1; n <= game.CardsBuilt(); ++n)
        if (game.Card(n).PicIndex != -1 && game.Card(n).PicIndex != game.Card(card).PicIndex)
            return n;
    return 0;
}

QString NameOf(const TGame& game, int card)
{
    return QString::fromStdString(game.PlayList()[game.Card(card).PicIndex]).section(QLatin1Char('\\'), -1);
}

void Click(TfrmZoravel& window, int card)
{
    QTest::mouseClick(window.Board(), Qt::LeftButton, {}, OnCard(window, card));
}

// A double click as the window system reports it: press, release, press, double click, release.
void DoubleClick(TfrmZoravel& window, int card)
{
    using E = QEvent::Type;
    QWidget* board = window.Board();
    const QPointF at = OnCard(window, card);
    for (const E type : {E::MouseButtonPress, E::MouseButtonRelease, E::MouseButtonPress, E::MouseButtonDblClick, E::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == E::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, board->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(board, &event);
    }
}

// What every card's control must hold in a game: nothing when out of play, its picture when
// face up, the back otherwise.
void CheckBoard(TfrmZoravel& window)
{
    const TGame& game = window.Game();
    for (int n = 1; n <= game.CardsBuilt(); ++n) {
        const TCard& card = game.Card(n);
        const QString expected = card.PicIndex == -1 ? QString() : card.FaceUp ? NameOf(game, n) : QStringLiteral("back");
        QCOMPARE(Showing(window, n), expected);
    }
}

} // namespace

class PlayTest : public QObject {
    Q_OBJECT
private slots:
    void AGameFolderMadeOnWindowsPlaysWhateverTheLetterCase()
    {
        TGameFolder folder(4, false);
        QDir dir(folder.Path(QString()));
        QVERIFY(dir.rename(QStringLiteral("Bilder/Blattteil.jpg"), QStringLiteral("Bilder/blattteil.JPG")));
        QVERIFY(dir.rename(QStringLiteral("Bilder"), QStringLiteral("bilder")));
        QFile list(folder.Path(QStringLiteral("bilderliste.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(";Tiere\r\n;=====\r\nBILDER\\tiere\\bild00.JPG\r\nbilder\\Tiere\\BILD01.jpg\r\n"
                   "Bilder\\TIERE\\Bild02.Jpg\r\nbilder\\tiere\\bild03.jpg\r\n");
        list.close();

        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        QCOMPARE(w.Game().PlayList().size(), 4u);
        w.btnNeuClick();
        CheckBoard(w);
        for (int card = 1; card <= w.Game().CardsBuilt(); ++card)
            if (w.Game().Card(card).PicIndex != -1) {
                Click(w, card);
                QCOMPARE(Showing(w, card), NameOf(w.Game(), card));
                QVERIFY(w.Board()->Card(card)->HasPicture());
                break;
            }
        QCOMPARE(boxes.Shown, QStringList());
    }

    void AWholeGameIsPlayedByClickingCards()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.mnuStart->trigger();
        QVERIFY(w.Game().GameOn());
        QCOMPARE(test.Pause.Steps, 1);
        CheckBoard(w);

        int moves = 0;
        for (;;) {
            int first = 0;
            for (int n = 1; n <= 20 && !first; ++n)
                if (w.Game().Card(n).PicIndex != -1)
                    first = n;
            if (!first)
                break;
            // Every other move first misses: a card with another picture.
            const int miss = moves % 2 == 0 ? OtherPictureThan(w.Game(), first) : 0;
            const int second = miss ? miss : PartnerOf(w.Game(), first);
            const bool match = w.Game().Card(second).PicIndex == w.Game().Card(first).PicIndex;
            Click(w, first);
            QCOMPARE(Showing(w, first), NameOf(w.Game(), first));
            Click(w, first); // a second click on it does nothing
            QCOMPARE(w.Game().Turned(), 1);
            const int stepsBefore = test.Pause.Steps;
            Click(w, second);
            // One step waits until the card just turned is drawn (it ends as it is), then the
            // pause itself.
            QCOMPARE(test.Pause.Steps - stepsBefore, 1 + (match ? 2 : 4));
            QCOMPARE(Showing(w, first), match ? QString() : QStringLiteral("back"));
            QCOMPARE(Showing(w, second), match ? QString() : QStringLiteral("back"));
            CheckBoard(w);
            ++moves;
        }
        QCOMPARE(moves, 19); // ten pairs, a miss before each but the last
        QVERIFY(w.Game().GameOn());
        QCOMPARE(test.Beeps, 0);
    }

    void ClicksDuringJudgingBeepAndChangeNothing()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        w.btnNeuClick();
        const int other = OtherPictureThan(w.Game(), 1);
        test.Pause.During = [&] { Click(w, 20); };
        Click(w, 1);
        Click(w, other);
        test.Pause.During = nullptr;
        QCOMPARE(test.Beeps, 4);
        CheckBoard(w);
        QCOMPARE(w.Game().Turned(), 0);
    }

    void ADoubleClickOnACardIsOneClick()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        w.btnNeuClick();
        // The first card of a move turns, and nothing more.
        DoubleClick(w, 1);
        QCOMPARE(w.Game().Turned(), 1);
        QVERIFY(w.Game().Card(1).FaceUp);
        QCOMPARE(test.Beeps, 0);
        // During the judging of a pair, a double click on another card beeps once.
        const int other = OtherPictureThan(w.Game(), 1);
        const int third = OtherPictureThan(w.Game(), other) == 1 ? PartnerOf(w.Game(), 1) : OtherPictureThan(w.Game(), other);
        test.Pause.During = [&] {
            test.Pause.During = nullptr;
            DoubleClick(w, third);
        };
        Click(w, other);
        QCOMPARE(test.Beeps, 1);
        CheckBoard(w);
        QCOMPARE(w.Game().Turned(), 0);
    }

    void TheBoardsMenuDealsAFreshGameInMidMove()
    {
        // The rules of a deal in mid-move are the core's; here the context menu's entry reaches
        // the deal and the cards show what the game says.
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        w.btnNeuClick();
        Click(w, 3);
        w.popNeu->trigger();
        CheckBoard(w);
        for (int n = 1; n <= 20; ++n)
            QCOMPARE(Showing(w, n), QStringLiteral("back"));
    }

    void TurnAllShowsAndHidesTheCardsInPlay()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        w.BuildBoard(3, 3);
        w.btnNeuClick();
        w.mnuDrehen->trigger();
        CheckBoard(w);
        int shown = 0;
        for (int n = 1; n <= 9; ++n)
            shown += !Showing(w, n).isEmpty() && Showing(w, n) != QStringLiteral("back");
        QCOMPARE(shown, 8);
        w.Umdrehen1->trigger();
        CheckBoard(w);
    }

    void APictureThatFailsLeavesItsCardFaceDownAndEveryPairStillLeaves()
    {
        TGameFolder folder(10);
        QVERIFY(QFile::remove(folder.Path(QStringLiteral("Bilder/Tiere/Bild00.jpg"))));
        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.btnNeuClick();
        const TGame& game = w.Game();
        std::vector<int> failing;
        for (int n = 1; n <= 20; ++n)
            if (game.Card(n).PicIndex == 0)
                failing.push_back(n);
        QCOMPARE(failing.size(), std::size_t{2});

        // Before every pair, one of the two failing cards is clicked: a box, and the card
        // shows its back, face down and in play.
        for (int n = 1; n <= 20; ++n) {
            if (game.Card(n).PicIndex <= 0)
                continue;
            const int partner = PartnerOf(game, n);
            const int failed = failing[static_cast<std::size_t>(n % 2)];
            Click(w, failed);
            // The file is found missing on a worker; the box follows from the event loop.
            QTRY_COMPARE(boxes.Shown.size(), 1);
            QVERIFY(boxes.Shown.takeFirst().startsWith(QStringLiteral("error: Datei Bilder\\Tiere\\Bild00.jpg")));
            QCOMPARE(Showing(w, failed), QStringLiteral("back"));
            QVERIFY(!game.Card(failed).FaceUp);
            Click(w, partner);
            Click(w, n);
            QCOMPARE(Showing(w, n), QString());
            QCOMPARE(Showing(w, partner), QString());
            CheckBoard(w);
        }
        for (int n = 1; n <= 20; ++n)
            QCOMPARE(game.Card(n).PicIndex == -1, std::find(failing.begin(), failing.end(), n) == failing.end());
        QCOMPARE(game.Turned(), 0);
    }

    void ACardWhosePictureWasLoadedAheadTurnsWithoutReadingItsFile()
    {
        // Once the work ahead has loaded and decoded the pictures, turning a card reads nothing:
        // with every photo gone from the disk the cards still show theirs, without a box.
        TGameFolder folder(10);
        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.btnNeuClick();
        QCoreApplication::processEvents();
        w.Board()->WaitForDecodings();
        for (int i = 0; i < 10; ++i)
            QVERIFY(QFile::remove(folder.Path(QStringLiteral("Bilder/Tiere/Bild%1.jpg").arg(i, 2, 10, QLatin1Char('0')))));
        Click(w, 1);
        QCOMPARE(Showing(w, 1), NameOf(w.Game(), 1));
        // "Alle umdrehen" as well.
        w.btnAllClick();
        QVERIFY(w.Board()->WaitForPictures(10000));
        for (int card = 2; card <= 20; ++card)
            QCOMPARE(Showing(w, card), NameOf(w.Game(), card));
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Shown, QStringList());
    }

    void AMissingCardBackIsReportedAndEndsTheDeal()
    {
        TGameFolder folder;
        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QFile::remove(folder.Path(QStringLiteral("Bilder/Blattteil.jpg")));
        w.show();
        // Through the event loop, so the default error handler reports the failure.
        QMetaObject::invokeMethod(w.mnuStart, "trigger", Qt::QueuedConnection);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Shown, QStringList{"error: Datei Bilder\\Blattteil.jpg kann nicht geöffnet werden."});
        QVERIFY(!w.Game().GameOn());
    }

    void ClosingDuringAPauseLetsTheJudgingFinish()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.btnNeuClick();
        const int other = OtherPictureThan(w.Game(), 1);
        test.Pause.During = [&] {
            test.Pause.During = nullptr;
            w.close();
        };
        Click(w, 1);
        Click(w, other);
        QVERIFY(!w.isVisible());
        QCOMPARE(Showing(w, 1), QStringLiteral("back"));
        QCOMPARE(Showing(w, other), QStringLiteral("back"));
        QCOMPARE(w.Game().Turned(), 0);
    }

    void ANewBoardSizeDuringJudgingLeavesTheNewBoardAlone()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        w.btnNeuClick();
        test.Pause.During = [&] {
            test.Pause.During = nullptr;
            w.BuildBoard(3, 3);
        };
        Click(w, 19);
        Click(w, 20);
        // The judging's rule is the core's; here the window's new cells are left alone.
        QCOMPARE(w.Board()->Cells().size(), std::size_t{9});
        for (int n = 1; n <= 9; ++n)
            QCOMPARE(Showing(w, n), QString());
        // No click turns a card of the new board until the next deal.
        Click(w, 1);
        QCOMPARE(Showing(w, 1), QString());
    }
};

UI_SUITE(PlayTest);
#include "PlayTest.moc"

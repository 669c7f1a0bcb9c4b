// SPDX-License-Identifier: GPL-2.0-or-later
#include "CardBoard.h"
#include "MetafileConverter.h"
#include "PictureFixtures.h"
#include "UiFixtures.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace pellarino;

namespace {

bool Near(QRgb drawn, QColor expected)
{
    // The pictures are JPEGs: their colours come back within a few steps.
    return std::abs(qRed(drawn) - expected.red()) <= 24 && std::abs(qGreen(drawn) - expected.green()) <= 24 &&
           std::abs(qBlue(drawn) - expected.blue()) <= 24;
}

// What the board shows of a card: its frame's outer and inner bevel corners and, inside, the
// card's picture stretched over the place inside the bevels. The test folder's picture i is a
// square of one colour with a darker ellipse in its middle (TGameFolder), so the colours to see
// are known without decoding anything.
void CheckCardDrawn(TfrmZoravel& window, const QImage& board, int card)
{
    const TCardFrame* cell = window.Board()->Card(card);
    const QRect frame = cell->geometry().translated(-window.Board()->pos());
    const QPalette& pal = window.Board()->palette();
    QCOMPARE(board.pixel(frame.topLeft()), pal.color(QPalette::Light).rgb());
    QCOMPARE(board.pixel(frame.bottomRight()), pal.color(QPalette::Dark).rgb());
    QCOMPARE(board.pixel(frame.topLeft() + QPoint(1, 1)), pal.color(QPalette::Dark).rgb());
    const QRect place = cell->ImageRect().translated(-window.Board()->pos());
    const QColor colour = TGameFolder::PictureColour(window.Game().Card(card).PicIndex);
    // The picture's own corners reach the place's corners; its ellipse lies in the middle.
    for (const QPoint corner : {place.topLeft(), place.topRight(), place.bottomLeft(), place.bottomRight()})
        QVERIFY2(Near(board.pixel(corner), colour), qPrintable(QStringLiteral("card %1 at %2,%3").arg(card).arg(corner.x()).arg(corner.y())));
    QVERIFY2(Near(board.pixel(place.center()), colour.darker(160)), qPrintable(QStringLiteral("card %1 middle").arg(card)));
}

} // namespace

class BoardTest : public QObject {
    Q_OBJECT
private slots:
    void EachCardShowsItsPictureInsideItsBevelsAndAResizeNeedsNoFile()
    {
        TGameFolder folder;
        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.btnNeuClick();
        w.btnAllClick();
        w.Board()->WaitForPictures();
        for (int card = 1; card <= 20; ++card)
            CheckCardDrawn(w, w.Board()->grab().toImage(), card);

        // The pictures are kept decoded at about the card size: a smaller window draws them
        // again without the files.
        QVERIFY(QDir(folder.Path(QString())).rename(QStringLiteral("Bilder"), QStringLiteral("weg")));
        w.resize(w.size() - QSize(120, 90));
        QCoreApplication::processEvents();
        w.Board()->WaitForPictures();
        const QImage smaller = w.Board()->grab().toImage();
        for (int card = 1; card <= 20; ++card)
            CheckCardDrawn(w, smaller, card);
        QCOMPARE(boxes.Shown, QStringList());
    }

    void PicturesDamagedInTheirDataLeaveTheirCardsFaceDownWithOneBoxForAll()
    {
        TGameFolder folder;
        const std::string png = fixtures::Encoded(fixtures::Pattern(64, 48, Qt::green), "png");
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/kaputt.jpg")), fixtures::JpegWithDamagedData()));
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/halb.png")), png.substr(0, png.size() / 2)));
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/gut.png")), png));
        folder.WriteList("Bilder\\kaputt.jpg\r\nBilder\\halb.png\r\nBilder\\gut.png\r\n");
        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.BuildBoard(3, 2);
        w.btnNeuClick();
        const TGame& game = w.Game();
        const auto sound = [&](int card) { return game.PlayList()[game.Card(card).PicIndex] == "Bilder\\gut.png"; };

        // Every header is sound, so every card turns; two pictures fail while decoded.
        w.btnAllClick();
        w.Board()->WaitForPictures();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Shown.size(), 1);
        QVERIFY2(boxes.Shown.first().startsWith("error: 2 Bilder lassen sich nicht zeigen"), qPrintable(boxes.Shown.first()));
        for (int card = 1; card <= 6; ++card) {
            QCOMPARE(Showing(w, card), sound(card) ? QStringLiteral("gut.png") : QStringLiteral("back"));
            QCOMPARE(game.Card(card).FaceUp, sound(card));
            QVERIFY(game.Card(card).PicIndex != -1);
        }

        // Turned again, the sound ones hide and the failing ones are tried once more: one box.
        boxes.Shown.clear();
        w.btnAllClick();
        w.Board()->WaitForPictures();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Shown.size(), 1);
        for (int card = 1; card <= 6; ++card)
            QVERIFY(!game.Card(card).FaceUp);

        // Turned by the player, a failing card is back at once after its one box, in play.
        boxes.Shown.clear();
        int broken = 1;
        while (sound(broken))
            ++broken;
        QTest::mouseClick(w.Board(), Qt::LeftButton, {}, OnCard(w, broken));
        w.Board()->WaitForPictures();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Shown.size(), 1);
        QVERIFY2(boxes.Shown.first().contains(game.Card(broken).PicIndex == 0 ? "JPEG-Fehler #" : "halb.png"), qPrintable(boxes.Shown.first()));
        QCOMPARE(Showing(w, broken), QStringLiteral("back"));
        QCOMPARE(game.Turned(), 0);
        QVERIFY(!game.Card(broken).FaceUp);
    }

    void AfterADealOrAResizeThePicturesAreDecodedAheadAndShowAtOnceWhenTurned()
    {
        TGameFolder folder;
        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        const auto turnAllAndCountMissing = [&] {
            // The first paint after "Alle umdrehen", before any decoding could be handed out.
            w.btnAllClick();
            w.Board()->grab();
            return w.Board()->PicturesMissing();
        };
        w.btnNeuClick();
        QCoreApplication::processEvents(); // the work ahead is asked for from the event loop
        w.Board()->WaitForDecodings();
        QCOMPARE(turnAllAndCountMissing(), 0);

        // A larger window: the cards' new size is decoded ahead too.
        w.btnAllClick();
        w.resize(w.size() + QSize(160, 120));
        QCoreApplication::processEvents();
        w.Board()->WaitForDecodings();
        QCOMPARE(turnAllAndCountMissing(), 0);
        QCOMPARE(boxes.Shown, QStringList());
    }

    void APairsPauseBeginsWhileAPictureOfItIsStillDecoding()
    {
        // A metafile whose conversion never ends: it fails only when the converter's time is up.
        TGameFolder folder;
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/schlaeft.emf")), fixtures::Emf() + "PELLARINO-TEST:schlafen"));
        folder.WriteList("Bilder\\schlaeft.emf\r\n");
        SetMetafileConverterPath(PELLARINO_MISBEHAVING_CONVERTER);
        const auto restore = qScopeGuard([] { SetMetafileConverterPath(PELLARINO_METAFILE_CONVERTER); });
        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.BuildBoard(2, 1);
        w.btnNeuClick();
        // The window's wait for the pictures of a move is bounded, and its pause goes on: when
        // the first step comes, the conversion is still running. (How long the wait is, is no
        // matter for a test: no test measures time.)
        std::vector<bool> pendingAtStep;
        test.Pause.During = [&] { pendingAtStep.push_back(w.Board()->PicturePending(1)); };
        QTest::mouseClick(w.Board(), Qt::LeftButton, {}, OnCard(w, 1));
        QTest::mouseClick(w.Board(), Qt::LeftButton, {}, OnCard(w, 2));
        QVERIFY(!pendingAtStep.empty());
        QVERIFY(pendingAtStep.front());
        // Once the converter's time is up the pair fails: face down, in play, one box.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Shown.size(), 1, 2 * kMetafileTimeoutMs);
        QVERIFY2(boxes.Shown.first().contains("nicht in angemessener Zeit"), qPrintable(boxes.Shown.first()));
        for (int card = 1; card <= 2; ++card) {
            QCOMPARE(Showing(w, card), QStringLiteral("back"));
            QVERIFY(!w.Game().Card(card).FaceUp);
            QVERIFY(!w.Game().Card(card).Found);
        }
    }

    void AWindowNotOnTheScreenWaitsForNoPictures()
    {
        // Nothing is drawn where nobody can see it, so nothing would ever arrive: the wait returns
        // at once instead of running into its limit (without the rule it would never return).
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        w.btnNeuClick();
        w.btnAllClick();
        QVERIFY(!w.isVisible());
        QVERIFY(w.Board()->PicturesMissing() > 0);
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!w.Board()->WaitForPictures(10000));
        QVERIFY2(waited.elapsed() < 5000, "waited for pictures nobody can see");
        // Once on the screen, it waits until they are drawn.
        QVERIFY(test.Show());
        QVERIFY(w.Board()->WaitForPictures());
        QCOMPARE(w.Board()->PicturesMissing(), 0);
    }

    void AClickOnABevelTurnsNothingAndOneOnThePictureTurnsTheCard()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.btnNeuClick();
        const QRect frame = w.Board()->Card(6)->geometry().translated(-w.Board()->pos());
        QTest::mouseClick(w.Board(), Qt::LeftButton, {}, frame.topLeft() + QPoint(1, 1));
        QCOMPARE(w.Game().Turned(), 0);
        // Pressed on one card and released on another: no click either.
        QTest::mousePress(w.Board(), Qt::LeftButton, {}, OnCard(w, 6));
        QTest::mouseRelease(w.Board(), Qt::LeftButton, {}, OnCard(w, 7));
        QCOMPARE(w.Game().Turned(), 0);
        QTest::mouseClick(w.Board(), Qt::LeftButton, {}, frame.topLeft() + QPoint(2, 2));
        QCOMPARE(w.Game().Turned(), 1);
        QVERIFY(w.Game().Card(6).FaceUp);
    }
};

UI_SUITE(BoardTest);
#include "BoardTest.moc"

// SPDX-License-Identifier: GPL-2.0-or-later
#include "CardBoard.h"
#include "PictureFixtures.h"
#include "UiFixtures.h"

#include <QtTest>

using namespace pellarino;

namespace {

// What the board shows of a card: its frame's outer and inner bevel corners and, inside, the
// pixels of the card's picture as its render at the card's size has them.
void CheckCardDrawn(TfrmZoravel& window, const QImage& board, int card)
{
    const TCardFrame* cell = window.CardPanel(card);
    const QRect frame = cell->geometry().translated(-window.Board()->pos());
    const QPalette& pal = window.Board()->palette();
    QCOMPARE(board.pixel(frame.topLeft()), pal.color(QPalette::Light).rgb());
    QCOMPARE(board.pixel(frame.bottomRight()), pal.color(QPalette::Dark).rgb());
    QCOMPARE(board.pixel(frame.topLeft() + QPoint(1, 1)), pal.color(QPalette::Dark).rgb());
    const QRect place = cell->ImageRect().translated(-window.Board()->pos());
    const auto render = cell->Picture()->Rendered(place.size());
    for (const QPoint at : {QPoint(0, 0), QPoint(place.width() / 2, place.height() / 2), QPoint(place.width() - 1, place.height() - 1)})
        QCOMPARE(board.pixel(place.topLeft() + at), render->pixel(at));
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

    void APictureDamagedInItsDataIsReportedOnceAndLeavesBothCardsEmpty()
    {
        TGameFolder folder;
        fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/kaputt.jpg")), fixtures::JpegWithDamagedData());
        folder.WriteList("Bilder\\kaputt.jpg\r\n");
        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.BuildBoard(2, 1);
        w.btnNeuClick();
        w.btnAllClick(); // the header is sound, so both cards turn
        QCOMPARE(Showing(w, 1), QStringLiteral("kaputt.jpg"));
        QCOMPARE(Showing(w, 2), QStringLiteral("kaputt.jpg"));
        w.Board()->WaitForPictures();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Shown.size(), 1);
        QVERIFY(boxes.Shown.first().startsWith("error: JPEG-Fehler #"));
        QCOMPARE(Showing(w, 1), QString());
        QCOMPARE(Showing(w, 2), QString());
    }

    void AClickOnABevelTurnsNothingAndOneOnThePictureTurnsTheCard()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.btnNeuClick();
        const QRect frame = w.CardPanel(6)->geometry().translated(-w.Board()->pos());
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

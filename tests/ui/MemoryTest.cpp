// SPDX-License-Identifier: GPL-2.0-or-later
#include "CardBoard.h"
#include "MediaPlayer.h"
#include "SettingsFixture.h"
#include "PictureFixtures.h"
#include "UiFixtures.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QRegularExpression>
#include <QtTest>
// Qt's own step when the session manager asks the program to save its data.
#include <private/qguiapplication_p.h>

#include <array>
#include <vector>

using namespace pellarino;

namespace {

// Subtracts the corner inside the panel's border, so the first cell is expected at 0,0 whatever
// the width of that border.
QPoint InPanMain(const TfrmZoravel& window, const TCardFrame* frame)
{
    return frame->pos() - window.panMain->contentsRect().topLeft();
}

// A settings file with both options on, a 5 x 4 board and the given whole-window bounds.
void WriteSettingsWithBounds(const TGameFolder& folder, const QRect& bounds)
{
    // Written in base 16 without leading zeros, so 600 becomes "dword:258". The settings reader
    // has to accept these short values as well as the eight-digit ones used further down.
    auto dword = [](int value) { return QStringLiteral("dword:%1").arg(value, 0, 16).toStdString(); };
    folder.WriteSettings(QByteArray::fromStdString(fixtures::SettingsFile(
        {{"IsMusik", "dword:1"}, {"IsNoDoppelt", "dword:1"}, {"Breite", "dword:5"}, {"Hoehe", "dword:4"},
         {"Top", dword(bounds.top())}, {"Left", dword(bounds.left())}, {"Width", dword(bounds.width())}, {"Height", dword(bounds.height())}})));
}

} // namespace

// The slots run one after the other and share no state: each makes its own game folder, and so its
// own settings file, before it makes a window. Keep that order of declaration. Locals are
// destroyed in reverse, so the window goes while its folder still stands. Tests that check what
// was stored put the window in an inner block or close it first, and then read the file.
class MemoryTest : public QObject {
    Q_OBJECT
private slots:
    // The folder holds no settings file yet, so everything checked here is a default: both options
    // on, the music playing, and 5 columns by 4 rows.
    void FirstStartShowsTheTitleTheMenusAndAFiveByFourBoard()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        QCOMPARE(w.windowTitle(), QStringLiteral("Memory"));
        QCOMPARE(w.sttTitle->text(), QStringLiteral("Pellarino"));
        // The whole window, frame included (the offscreen platform draws a frame of 2 pixels).
        QCOMPARE(w.frameGeometry().size(), QSize(700, 600));
        QCOMPARE(w.Board()->Cells().size(), std::size_t{20});
        QCOMPARE(w.Game().CardsBuilt(), 20);
        for (int n = 1; n <= 20; ++n) {
            // Building the board deals nothing: until "Neues Spiel" a card's picture index is -1
            // and its frame has no picture.
            QCOMPARE(w.Game().Card(n).PicIndex, -1);
            QVERIFY(!w.Board()->Card(n)->HasPicture());
            QCOMPARE(w.Board()->Card(n)->Tag(), n);
        }
        QVERIFY(w.mnuNoDoubles->isChecked());
        QVERIFY(w.mnuMusik->isChecked());
        QVERIFY(!w.mnuSave->isEnabled());
        QCOMPARE(w.Gre1->text(), QStringLiteral(" Größe ..."));
        // The entry has no submenu, so it acts as a plain command in the menu bar.
        QVERIFY(w.Hilfe1->menu() == nullptr);
        QCOMPARE(w.Game().PlayList().size(), std::size_t{12});
        // The music was started by FormCreate and again after the settings.
        QCOMPARE(test.MusicLog, (QStringList{"start", "start"}));
        // The card frames cover the media player control.
        QVERIFY(w.panMain->childAt(w.MediaPlayer1->geometry().center()) != w.MediaPlayer1);
    }

    // Samples a few pixels of a drawn card to tell the two ways of fitting a photo apart:
    // stretched, all three bands can be seen; cut, the middle one alone is left. The setting is
    // then followed through the file into a second window.
    void FotosZuschneidenCutsAPortraitPhotoOnALandscapeCardAndIsStored()
    {
        // A portrait photo in three bands: red above, green in the middle, blue below.
        TGameFolder folder;
        // One wide to three high, so each band is a square of 120 x 120. The green one covers rows
        // 120 to 239.
        QImage photo(120, 360, QImage::Format_RGB32);
        for (int band = 0; band < 3; ++band)
            for (int y = band * 120; y < (band + 1) * 120; ++y)
                for (int x = 0; x < 120; ++x)
                    photo.setPixelColor(x, y, band == 0 ? Qt::red : band == 1 ? Qt::green : Qt::blue);
        // PNG keeps the pure colours exactly, which the colour checks below rely on. Photo and
        // list must both be in the folder before the window is made.
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/hoch.png")), fixtures::Encoded(photo, "png")));
        folder.WriteList("Bilder\\hoch.png\r\n");
        {
            TWindowUnderTest test(folder);
            TfrmZoravel& w = *test.Window;
            // The last entry of "Einstellungen", off at first.
            QCOMPARE(w.Parameter1->actions().last(), w.mnuZuschneiden);
            QCOMPARE(w.mnuZuschneiden->text(), QStringLiteral("Fotos zuschneiden"));
            QVERIFY(w.mnuZuschneiden->isCheckable());
            QVERIFY(!w.mnuZuschneiden->isChecked());
            QVERIFY(test.Show());
            // Two cards one above the other: each much wider than high.
            w.BuildBoard(1, 2);
            // Dealing has to come first: it gives the cards their pictures, and the next call
            // turns them face up.
            w.btnNeuClick();
            w.btnAllClick();
            // Card 1 as drawn; empty when its pictures never came.
            const auto card = [&w]() -> QImage {
                // The pictures arrive some time after the click, so a grab without this wait could
                // catch a card that is not drawn yet. After ten seconds it gives up with a null
                // image.
                if (!w.Board()->WaitForPictures(10000))
                    return QImage();
                // The image rectangle is not in the board's own coordinates, but grab() expects
                // those, so the board's position is taken off.
                return w.Board()->grab(w.Board()->Card(1)->ImageRect().translated(-w.Board()->pos())).toImage();
            };
            const auto near = [](QColor seen, QColor wanted) {
                // The three channel differences are added up. Scaling may shift a colour a little,
                // but pure red and pure green are 510 apart, so 60 cannot confuse two bands.
                return qAbs(seen.red() - wanted.red()) + qAbs(seen.green() - wanted.green()) + qAbs(seen.blue() - wanted.blue()) < 60;
            };
            // Stretched, as the cards draw by default: the whole photo, its bands flattened.
            QImage shown = card();
            // Also catches the null image of a timeout, since 0 > 2 * 0 is false. The cut check
            // below needs a card more than twice as wide as high.
            QVERIFY2(shown.width() > 2 * shown.height(), "a landscape card, drawn");
            QVERIFY(near(shown.pixelColor(shown.width() / 2, 2), Qt::red));
            QVERIFY(near(shown.pixelColor(shown.width() / 2, shown.height() - 3), Qt::blue));
            // Cut: the photo as wide as the card, its middle shown uncut, its top and bottom cut off.
            w.mnuZuschneiden->trigger();
            QVERIFY(w.mnuZuschneiden->isChecked());
            // On a card of 300 x 100, for example, the photo is scaled to 300 x 900 and rows 400
            // to 499 are shown. The green band covers rows 300 to 599, so the middle and all four
            // edges of the card must be green.
            shown = card();
            QVERIFY2(!shown.isNull(), "drawn anew");
            for (const QPoint at : {QPoint(shown.width() / 2, 2), QPoint(shown.width() / 2, shown.height() / 2),
                                    QPoint(shown.width() / 2, shown.height() - 3), QPoint(2, shown.height() / 2),
                                    QPoint(shown.width() - 3, shown.height() / 2)})
                QVERIFY2(near(shown.pixelColor(at), Qt::green), qPrintable(QStringLiteral("%1,%2: %3").arg(at.x()).arg(at.y()).arg(shown.pixelColor(at).name())));
        }
        // Stored with the other settings when the window closes, and taken at the next start.
        QFile stored(QString::fromStdString(folder.SettingsFile()));
        // The window's block has ended by now, and that is what wrote the file. Opening it inside
        // the block would be too early.
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains("\"IsZuschneiden\"=dword:00000001"));
        TWindowUnderTest again(folder);
        QVERIFY(again.Window->mnuZuschneiden->isChecked());
    }

    // Builds the window from its services by hand, because the count of moves has to be read
    // before the window is shown.
    void TheMusicMovesToTheSoundDeviceOnceTheWindowIsPainted()
    {
        TGameFolder folder;
        TRegFileStore store(folder.SettingsFile());
        QStringList log;
        int moves = 0;
        TZoravelServices services;
        // The fake music keeps pointers to the log and the counter, so both are declared before
        // the window and outlive it.
        services.OpenMusic = [&] { return std::make_unique<TFakeMusic>(&log, &moves); };
        services.Store = &store;
        TfrmZoravel w(services);
        // Gives a move that was queued too early the chance to run, so that the zero below means
        // something.
        QCoreApplication::processEvents();
        QCOMPARE(moves, 0); // not before the window is on the screen
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(moves, 1);
        // A second painting must not move the music again: the move belongs to the first one.
        w.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(moves, 1);
        // Still the two starts of a normal launch. Moving to the sound device does not start the
        // piece anew.
        QCOMPARE(log, (QStringList{"start", "start"}));
    }

    void EachCellCarriesTheCardNumberOfItsPlaceAndLiesThere()
    {
        // The numbering itself is the core's (CardNumber); here the board's cells follow it, and
        // a card found by its number lies at its column and row on the screen.
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        // Each board with the numbers of some of its cells, column by column from the top left.
        const struct {
            QSize Size;
            // Numbers run down a column before going on to the next: card = (column - 1) * rows +
            // row. On the 5 x 4 board column 3, row 3 gives 2 * 4 + 3 = 11.
            std::vector<std::array<int, 3>> Cells; // column, row, card
        } cases[] = {
            {QSize(3, 3), {{1, 1, 1}, {1, 3, 3}, {2, 1, 4}, {3, 2, 8}, {3, 3, 9}}},
            {QSize(5, 4), {{1, 1, 1}, {1, 4, 4}, {2, 1, 5}, {3, 3, 11}, {5, 4, 20}}},
            {QSize(7, 3), {{1, 2, 2}, {2, 1, 4}, {4, 2, 11}, {7, 1, 19}, {7, 3, 21}}},
        };
        for (const auto& c : cases) {
            w.BuildBoard(c.Size.width(), c.Size.height());
            QCOMPARE(w.Board()->Cells().size(), std::size_t(c.Size.width() * c.Size.height()));
            // Taken anew for each board, since the size of a cell changes with the number of
            // columns and rows.
            const QRect first = w.Board()->Cell(1, 1)->geometry();
            for (const auto& [col, row, card] : c.Cells) {
                QCOMPARE(w.Board()->Cell(col, row)->Tag(), card);
                // Compares pointers: looking up by number and by place must lead to the very same
                // frame.
                QCOMPARE(w.Board()->Card(card), w.Board()->Cell(col, row));
                QCOMPARE(w.Board()->Card(card)->pos(), first.topLeft() + QPoint((col - 1) * first.width(), (row - 1) * first.height()));
            }
            // Card numbers start at 1. Zero and the number after the last card give null instead
            // of a neighbouring cell.
            QVERIFY(w.Board()->Card(0) == nullptr);
            QVERIFY(w.Board()->Card(c.Size.width() * c.Size.height() + 1) == nullptr);
        }
    }

    // The whole width and height of the panel are divided, border included, and the fraction is
    // dropped: 672 / 5 gives 134 and 510 / 4 gives 127. The cells are still placed from the inside
    // of the border, so the last column ends at 670 from there and can run under the right border.
    void TheLayoutDividesTheBoardAreaIncludingItsBorder()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        w.panMain->resize(672, 510);
        w.panTop->resize(692, 34);
        // The window is not shown in this test, so the layout is run by hand, after both panels
        // have their sizes.
        w.FormResize();
        const int lefts[] = {0, 134, 268, 402, 536};
        const int tops[] = {0, 127, 254, 381};
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 4; ++j) {
                const TCardFrame* frame = w.Board()->Cell(i, j);
                QCOMPARE(frame->size(), QSize(134, 127));
                QCOMPARE(InPanMain(w, frame), QPoint(lefts[i - 1], tops[j - 1]));
            }
        QCOMPARE(w.sttTitle->x(), 271);
        QCOMPARE(w.sttTitle->y(), 5);
    }

    // Since the cells are sized from the whole panel, the last column and row can reach under the
    // right and bottom border. The test photographs the panel without cards and then with them,
    // and wants the same border pixels both times.
    void TheBoardAreasBorderStaysInViewOverTheCards()
    {
        // The usual board, and one with 2250 tiny cards, where the rounding of the cell size
        // leaves a different remainder.
        for (const QSize size : {QSize(5, 4), QSize(50, 45)}) {
            TGameFolder folder;
            TWindowUnderTest test(folder);
            TfrmZoravel& w = *test.Window;
            QVERIFY(test.Show());
            w.BuildBoard(0, 0); // no cards: the bare border
            QCoreApplication::processEvents();
            const QImage bare = w.panMain->grab().toImage();
            w.BuildBoard(size.width(), size.height());
            w.FormResize();
            // Both sides of the cards get drawn before the second picture is taken, as either
            // could paint over the border.
            w.btnNeuClick(); // every card shows its back
            w.btnAllClick(); // and then its picture
            QCoreApplication::processEvents();
            const QImage dealt = w.panMain->grab().toImage();
            QCOMPARE(dealt.size(), bare.size());
            const int border = w.panMain->frameWidth();
            // Counts inwards from the outer edge: d = 1 is the last column or row of pixels, d =
            // border the innermost line of the frame.
            for (int d = 1; d <= border; ++d) {
                for (int y = 0; y < bare.height(); ++y)
                    QVERIFY2(dealt.pixel(bare.width() - d, y) == bare.pixel(bare.width() - d, y),
                             qPrintable(QStringLiteral("right border at y %1, %2 x %3").arg(y).arg(size.width()).arg(size.height())));
                for (int x = 0; x < bare.width(); ++x)
                    QVERIFY2(dealt.pixel(x, bare.height() - d) == bare.pixel(x, bare.height() - d),
                             qPrintable(QStringLiteral("bottom border at x %1, %2 x %3").arg(x).arg(size.width()).arg(size.height())));
            }
        }
    }

    // Four pixels shared by five columns give cells of width 0, and a strip narrower than the
    // title needs puts the title at 0 and not at a negative place. Neither may stop the layout.
    void NarrowBoardsAndTitleStripsDoNotFail()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        w.panMain->resize(4, 100);
        w.panTop->resize(100, 34);
        w.FormResize();
        QCOMPARE(w.Board()->Cell(5, 4)->width(), 0);
        QCOMPARE(w.sttTitle->x(), 0);
    }

    void StartingWithoutTheListShowsOneBoxAndTheMediaPlayer()
    {
        // The second argument leaves the picture list out of the folder.
        TGameFolder folder(12, false);
        // Has to be in place before the window is made, because the error box belongs to the
        // start. It notes the text, so no box waits for a click.
        TRecordingBoxes boxes;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        QCOMPARE(boxes.Shown, QStringList{"error: Datei Bilderliste.TXT kann nicht geöffnet werden."});
        QVERIFY(w.Board()->Cells().empty());
        // The chosen size stays 5 x 4 although no card was built, so the count from the settings
        // and the number of cells differ here.
        QCOMPARE(w.CardCount(), 20);
        QCOMPARE(w.Game().CardsBuilt(), 0);
        QVERIFY(w.MediaPlayer1->isVisible());
        // With no cards on top, the middle of the player hits one of its buttons, whose parent is
        // the player itself. On a normal start a card lies there.
        QCOMPARE(w.panMain->childAt(w.MediaPlayer1->geometry().center() + QPoint(0, 0))->parentWidget(), w.MediaPlayer1);
        QCOMPARE(w.MediaPlayer1->geometry(), QRect(40, 32, 253, 30));
        // Dealing and turning find no cards; the player's buttons work with the mouse.
        w.btnNeuClick();
        w.btnAllClick();
        QTest::mouseClick(w.MediaPlayer1->Button(TMediaPlayer::btStop), Qt::LeftButton);
        QCOMPARE(test.MusicLog.last(), QStringLiteral("stop"));
        QVERIFY(w.MediaPlayer1->Button(TMediaPlayer::btPlay)->isEnabled());
        QVERIFY(!w.MediaPlayer1->Button(TMediaPlayer::btStop)->isEnabled());
        // Dealing and turning over an empty board brought up no further box.
        QCOMPARE(boxes.Shown.size(), 1);
    }

    // Nobody presses a button here: the fake music reports the end of the piece by itself, and the
    // buttons must change as if it had been stopped.
    void TheMediaPlayersButtonsFollowThePiecesEnd()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        TMediaPlayer& player = *w.MediaPlayer1;
        QVERIFY(player.Button(TMediaPlayer::btStop)->isEnabled());
        auto* music = dynamic_cast<TFakeMusic*>(&player.Music());
        QVERIFY(music);
        music->PlayToTheEnd();
        QVERIFY(player.Button(TMediaPlayer::btPlay)->isEnabled());
        QVERIFY(!player.Button(TMediaPlayer::btStop)->isEnabled());
        QVERIFY(!player.Button(TMediaPlayer::btNext)->isEnabled());
    }

    void OnlyTheMediaPlayerTakesTheFocusAndItsKeysWork()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        // A widget gets the keyboard focus only in the active window, and activation may take a
        // moment, hence the waiting comparison that follows.
        w.activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.MediaPlayer1));
        // Passed over are popup menus, hidden children, the player's own buttons and the menu bar.
        // Any other visible widget that took the focus would draw the keys away from the player.
        for (QWidget* child : w.findChildren<QWidget*>())
            if (child != w.MediaPlayer1 && !qobject_cast<QMenu*>(child))
                QVERIFY2(child->focusPolicy() == Qt::NoFocus || !child->isVisibleTo(&w) || child->parentWidget() == w.MediaPlayer1 ||
                             qobject_cast<QMenuBar*>(child),
                         qPrintable(child->objectName() + " " + child->metaObject()->className()));
        // Right to "pause", then Space: the piece stops.
        QTest::keyClick(w.MediaPlayer1, Qt::Key_Right);
        QTest::keyClick(w.MediaPlayer1, Qt::Key_Space);
        QCOMPARE(test.MusicLog.last(), QStringLiteral("stop"));
        QVERIFY(w.mnuMusik->isChecked()); // the check mark does not follow the control
    }

    void ARightClickOnACardOpensTheBoardsMenu()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        const QPoint onCard = OnCard(w, 6);
        // The event carries the point twice, in the board's coordinates and on the screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, onCard, w.Board()->mapToGlobal(onCard));
        QApplication::sendEvent(w.Board(), &event);
        QTRY_VERIFY(w.popMemory->isVisible());
        QCOMPARE(w.popNeu->text(), QStringLiteral("Neues Spiel"));
        QCOMPARE(w.Umdrehen1->text(), QStringLiteral("Umdrehen"));
        // An open popup keeps hold of mouse and keyboard, so it is closed before the window goes.
        w.popMemory->hide();
    }

    void MusikInvertsItsCheckAndStartsOrStops()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        // Drops the starts logged while the window was made, leaving just what the menu entry
        // causes.
        test.MusicLog.clear();
        test.Window->mnuMusik->trigger();
        QVERIFY(!test.Window->mnuMusik->isChecked());
        test.Window->mnuMusik->trigger();
        QVERIFY(test.Window->mnuMusik->isChecked());
        QCOMPARE(test.MusicLog, (QStringList{"stop", "start"}));
        test.Window->mnuNoDoubles->trigger();
        QVERIFY(!test.Window->mnuNoDoubles->isChecked());
    }

    void StoredSettingsApplyAndMusikOffStopsThePieceBeforeTheWindowShows()
    {
        TGameFolder folder;
        // The values are hexadecimal: Top 14 is 20, Left 1e is 30, Width 258 is 600 and Height 1f4
        // is 500. The 2 for IsNoDoppelt is deliberate: it must leave the option unchecked, so
        // being nonzero is not enough.
        folder.WriteSettings(QByteArray::fromStdString(fixtures::SettingsFile(
            {{"IsMusik", "dword:00000000"}, {"IsNoDoppelt", "dword:00000002"}, {"Breite", "dword:00000006"}, {"Hoehe", "dword:00000003"},
             {"Top", "dword:00000014"}, {"Left", "dword:0000001e"}, {"Width", "dword:00000258"}, {"Height", "dword:000001f4"}})));
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        // The piece starts before the settings are read, and the stored "off" then stops it. The
        // window has not been shown at this point.
        QCOMPARE(test.MusicLog, (QStringList{"start", "stop"}));
        QVERIFY(!w.mnuMusik->isChecked());
        QVERIFY(!w.mnuNoDoubles->isChecked());
        QCOMPARE(w.Game().Cols(), 6);
        QCOMPARE(w.Game().Rows(), 3);
        QCOMPARE(w.Board()->Cells().size(), std::size_t{18});
        QCOMPARE(w.pos(), QPoint(30, 20));
        QCOMPARE(w.size(), QSize(600, 500));
    }

    // Width and height are fitted separately. An extent that reaches or exceeds the screen's is
    // set to the screen's and starts at its edge, while the other direction keeps its stored
    // values. A window wholly outside keeps its size and goes to the top left corner.
    void StoredBoundsAreFittedToTheScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const struct {
            const char* Name;
            QRect Stored;
            QRect Expected;
        } cases[] = {
            {"off every screen", QRect(screen.right() + 500, screen.bottom() + 500, 400, 300), QRect(screen.topLeft(), QSize(400, 300))},
            {"wider than the screen", QRect(100, 50, screen.width() + 10, 300), QRect(screen.left(), 50, screen.width(), 300)},
            {"as high as the screen", QRect(100, 50, 400, screen.height()), QRect(100, screen.top(), 400, screen.height())},
            {"fits", QRect(10, 20, 500, 400), QRect(10, 20, 500, 400)},
        };
        for (const auto& c : cases) {
            TGameFolder folder;
            WriteSettingsWithBounds(folder, c.Stored);
            TWindowUnderTest test(folder);
            QCOMPARE(QRect(test.Window->pos(), test.Window->size()), c.Expected);
        }
    }

    // Changes several values away from their defaults, closes the window and looks for all eight
    // in the file. IsNoDoppelt is left alone and must be stored as the default 1.
    void ClosingStoresAllEightValues()
    {
        TGameFolder folder;
        QRect outer;
        {
            TWindowUnderTest test(folder);
            test.Window->mnuMusik->trigger();
            test.Window->move(33, 44);
            test.Window->resize(640, 480);
            test.Window->BuildBoard(7, 6);
            QVERIFY(test.Show());
            // The frame is known once the window is on the screen, so the outer bounds are read
            // after Show and before closing.
            outer = test.Window->frameGeometry();
            test.Window->close();
        }
        // The bounds are the whole window's: 640 x 480 inside, and the frame around it.
        QCOMPARE(outer.topLeft(), QPoint(33, 44));
        QCOMPARE(outer.size(), QSize(640, 480).grownBy(QMargins(2, 2, 2, 2)));
        QFile file(QString::fromStdString(folder.SettingsFile()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        // Eight lower-case digits with leading zeros, as the file stores them: a Top of 44 gives
        // "Top"=dword:0000002c.
        auto dword = [](const char* name, int value) { return QStringLiteral("\"%1\"=dword:%2").arg(QLatin1String(name)).arg(value, 8, 16, QLatin1Char('0')).toLatin1(); };
        for (const QByteArray& value : {QByteArray("\"IsMusik\"=dword:00000000"), QByteArray("\"IsNoDoppelt\"=dword:00000001"),
                                        QByteArray("\"Breite\"=dword:00000007"), QByteArray("\"Hoehe\"=dword:00000006"),
                                        dword("Top", outer.top()), dword("Left", outer.left()), dword("Width", outer.width()),
                                        dword("Height", outer.height())})
            QVERIFY2(stored.contains(value), value.constData());
    }

    void TheDesktopSessionsEndStoresTheSettingsWhileTheWindowStillStands()
    {
        // The session manager asks before it ends the session; the display may be gone before
        // the window could store anything on closing.
        TGameFolder folder;
        TWindowUnderTest test(folder);
        test.Window->mnuMusik->trigger();
        test.Window->BuildBoard(7, 6);
        QVERIFY(test.Show());
        // With the file gone, whatever is read below must have been written by the save request
        // itself.
        QFile::remove(QString::fromStdString(folder.SettingsFile()));
        // What Qt does when the session manager asks to save.
        QGuiApplicationPrivate::instance()->commitData();
        QFile file(QString::fromStdString(folder.SettingsFile()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        for (const QByteArray& value : {QByteArray("\"IsMusik\"=dword:00000000"), QByteArray("\"Breite\"=dword:00000007"),
                                        QByteArray("\"Hoehe\"=dword:00000006")})
            QVERIFY2(stored.contains(value), value.constData());
        // Saving is not closing: the session may go on, and the window with it.
        QVERIFY(test.Window->isVisible());
    }

    void WhereThePlatformCannotTellThePlaceTheStoredTopAndLeftStay()
    {
        // As on Wayland: the compositor places the window, and the program is not told where.
        TGameFolder folder;
        WriteSettingsWithBounds(folder, QRect(200, 150, 700, 500));
        QRect outer;
        {
            TWindowUnderTest test(folder);
            // Must come before Show, so that no position reported on showing is taken as real.
            test.Window->WindowBounds().SetPositionsKnown(false);
            QVERIFY(test.Show());
            // This place must not reach the file. The new size must, because the window always
            // knows its size.
            test.Window->move(0, 0);
            test.Window->resize(612, 433);
            QCoreApplication::processEvents();
            outer = test.Window->frameGeometry();
            test.Window->close();
        }
        QFile file(QString::fromStdString(folder.SettingsFile()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        auto dword = [](const char* name, int value) { return QStringLiteral("\"%1\"=dword:%2").arg(QLatin1String(name)).arg(value, 8, 16, QLatin1Char('0')).toLatin1(); };
        // Top and Left are still the 150 and 200 written at the beginning, while Width and Height
        // are those of the resized window with its frame.
        for (const QByteArray& value : {dword("Top", 150), dword("Left", 200), dword("Width", outer.width()), dword("Height", outer.height())})
            QVERIFY2(stored.contains(value), value.constData());
    }

    // Looks for bounds that creep. If the frame were added on storing but not taken off on
    // loading, a width of 640 would grow by 4 with each start.
    void TenStartsAndClosesInEachStateKeepTheStoredBounds()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        auto bounds = [](const QByteArray& settings) {
            auto value = [&](const char* name) {
                const QRegularExpression pattern(QStringLiteral("\"%1\"=dword:([0-9a-f]{8})").arg(QLatin1String(name)));
                // Read as unsigned and then cast, so a negative place stored as ffffffff comes
                // back as -1. A missing value gives no match and so 0.
                return static_cast<int>(pattern.match(QString::fromLatin1(settings)).captured(1).toUInt(nullptr, 16));
            };
            return QRect(value("Left"), value("Top"), value("Width"), value("Height"));
        };
        const struct {
            const char* Name;
            Qt::WindowState State;
        } cases[] = {{"normal", Qt::WindowNoState}, {"minimised", Qt::WindowMinimized}, {"maximised", Qt::WindowMaximized}};
        for (const auto& c : cases) {
            TGameFolder folder;
            WriteSettingsWithBounds(folder, QRect(70, 90, 640, 500));
            QList<QRect> stored;
            for (int cycle = 0; cycle < 10; ++cycle) {
                {
                    TWindowUnderTest test(folder);
                    QVERIFY(test.Show());
                    // The state is set on a window that is already shown with its stored bounds,
                    // and the events are handled before closing so that the change has taken
                    // effect.
                    test.Window->setWindowState(c.State);
                    QCoreApplication::processEvents();
                    test.Window->close();
                }
                QFile file(QString::fromStdString(folder.SettingsFile()));
                QVERIFY(file.open(QIODevice::ReadOnly));
                stored << bounds(file.readAll());
            }
            // Compared with the first cycle and not with the bounds written above, because a
            // maximised window rightly stores others.
            for (int cycle = 1; cycle < 10; ++cycle)
                QVERIFY2(stored[cycle] == stored[0], qPrintable(QStringLiteral("%1, cycle %2: %3,%4 %5x%6 against %7,%8 %9x%10")
                                                                     .arg(QLatin1String(c.Name)).arg(cycle)
                                                                     .arg(stored[cycle].x()).arg(stored[cycle].y()).arg(stored[cycle].width()).arg(stored[cycle].height())
                                                                     .arg(stored[0].x()).arg(stored[0].y()).arg(stored[0].width()).arg(stored[0].height())));
            if (c.State == Qt::WindowMaximized) {
                // The maximised window's bounds, which come back as a normal window within the screen.
                QVERIFY2(available.contains(stored[0]), c.Name);
            } else {
                // A minimised window stores its normal bounds, not those of its minimised state.
                QCOMPARE(stored[0], QRect(70, 90, 640, 500));
            }
        }
    }

    // The constructor itself must fail and leave nothing behind: no pointer to a half-made window,
    // and no settings file, which this folder did not have before.
    void AMusicThatCannotBeOpenedUndoesTheWindowWithoutTouchingTheSettings()
    {
        TGameFolder folder;
        TRegFileStore store(folder.SettingsFile());
        TZoravelServices services;
        services.OpenMusic = []() -> std::unique_ptr<ITitleMusic> { return OpenTitleMusic("fehlt.mp3"); };
        services.Store = &store;
        // The braces matter: with parentheses the statement would declare a new variable named
        // services instead of making a window from the existing one.
        QVERIFY_THROWS_EXCEPTION(std::exception, TfrmZoravel{services});
        QVERIFY(frmZoravel == nullptr);
        QVERIFY(!QFile::exists(QString::fromStdString(folder.SettingsFile())));
    }
};

UI_SUITE(MemoryTest);
#include "MemoryTest.moc"

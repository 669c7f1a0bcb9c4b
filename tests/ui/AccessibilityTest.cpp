// SPDX-License-Identifier: GPL-2.0-or-later
#include "BoardAccessible.h"
#include "CardBoard.h"
#include "GameFixtures.h"
#include "MediaPlayer.h"
#include "PictureFixtures.h"
#include "UiFixtures.h"

#include <QAccessible>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace pellarino;
using fixtures::PartnerOf;

namespace {

// The events the program sends, as a screen reader's bridge would get them.
struct TSentEvent {
    QAccessible::Event Type;
    int Card; // 0: the board itself, else the card whose item it concerns
};
// Filled by Record. A new TListening empties it, and a test empties it again just before the step
// whose events it counts.
std::vector<TSentEvent> Sent;

// Turns an event into a card number while its interface is still at hand. Children count from 0
// and cards from 1, hence the added one; an event without an interface, or from anything but a
// list item, is booked under 0.
void Record(QAccessibleEvent* event)
{
    int card = 0;
    if (QAccessibleInterface* item = event->accessibleInterface(); item && item->role() == QAccessible::ListItem)
        card = item->parent()->indexOfChild(item) + 1;
    Sent.push_back({event->type(), card});
}

// Assistive technology listening while the test runs.
struct TListening {
    TListening()
    {
        // Emptied before the sink is set, so that nothing an earlier test recorded is counted.
        Sent.clear();
        SetAccessibleSink(Record);
    }
    // Without this, events of later tests would still go to Record.
    ~TListening() { SetAccessibleSink(nullptr); }
};

// Takes a card number from 1. The board gives null for a card beyond its end, so callers must stay
// within the board that is built.
QAccessibleInterface* Item(TfrmZoravel& window, int card)
{
    return QAccessible::queryAccessibleInterface(window.Board())->child(card - 1);
}

QString NameOf(TfrmZoravel& window, int card)
{
    return Item(window, card)->text(QAccessible::Name);
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    // Walks the whole board through the accessible interface, as a screen reader would, with the
    // pictures still face down, then builds a smaller board and checks that the children shrink
    // with it.
    void TheBoardIsAListOfCardsThatNeverTellAPictureFaceDown()
    {
        TListening listening;
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.btnNeuClick();
        QAccessibleInterface* board = QAccessible::queryAccessibleInterface(w.Board());
        QCOMPARE(board->role(), QAccessible::List);
        QCOMPARE(board->childCount(), 20);
        for (int card = 1; card <= 20; ++card) {
            QAccessibleInterface* item = board->child(card - 1);
            QVERIFY(item);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Karte %1, verdeckt").arg(card));
            // Cards run down the columns, four to a column here: card 7 gives 6 % 4 + 1 = 3 and 6
            // / 4 + 1 = 2, so row 3, column 2.
            QCOMPARE(item->text(QAccessible::Description),
                     QStringLiteral("Zeile %1, Spalte %2").arg((card - 1) % 4 + 1).arg((card - 1) / 4 + 1));
            QVERIFY(!item->state().checked);
            QVERIFY(!item->state().focusable);
            QCOMPARE(board->indexOfChild(item), card - 1);
            // The same item every time it is asked for.
            QCOMPARE(board->child(card - 1), item);
        }
        // The item under a card's middle is that card.
        const QPoint middle = w.Board()->mapToGlobal(OnCard(w, 7));
        // childAt takes screen coordinates, hence the mapping to global. Card 7 is child 6.
        QCOMPARE(board->childAt(middle.x(), middle.y()), board->child(6));

        // A smaller board: no item beyond it, none null within it.
        w.BuildBoard(3, 3);
        QCOMPARE(board->childCount(), 9);
        for (int card = 1; card <= 9; ++card)
            QVERIFY(board->child(card - 1));
        // Index 9 is the first one past nine cards. It was valid on the board of twenty, so an
        // item kept from then would show here.
        QVERIFY(!board->child(9));
    }

    void TurnedCardsAreNamedAfterTheirPictureFiles_data()
    {
        // Each row gives a file name and what is to be spoken for it: the ending and trailing
        // numbers go, hyphens become spaces, a camera's name keeps its number, and an umlaut
        // survives the way through the list file.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("plain") << "Hund.jpg" << "Hund";
        QTest::newRow("numbered") << "Hund_02.jpg" << "Hund";
        QTest::newRow("words") << "Oma-und-Opa 2019.jpg" << "Oma und Opa";
        QTest::newRow("camera") << "IMG_1234.jpg" << "Bild 1234";
        QTest::newRow("umlaut") << "Bär.jpg" << "Bär";
    }

    void TurnedCardsAreNamedAfterTheirPictureFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, spoken);
        TGameFolder folder;
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/") + file), fixtures::Jpeg(fixtures::Pattern(16, 16, Qt::red))));
        // The list has this single picture and the board just two cards, so card 1 carries it
        // however the cards are shuffled.
        folder.WriteList("Bilder\\" + file.toUtf8() + "\r\n");
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.BuildBoard(2, 1);
        w.btnNeuClick();
        QCOMPARE(NameOf(w, 1), QStringLiteral("Karte 1, verdeckt"));
        w.btnAllClick();
        QCOMPARE(NameOf(w, 1), QStringLiteral("Karte 1: ") + spoken);
        QVERIFY(Item(w, 1)->state().checked);
    }

    void ADealIsOneChangeAndAPairLeavingIsAnnouncedCardByCard()
    {
        TListening listening;
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        // 50 x 45 makes 2250 cards. If a deal sent an event for each, a screen reader would be
        // flooded; the count below must be one.
        w.BuildBoard(50, 45);
        // Showing the window and building the board may have sent events of their own, which are
        // not part of the deal.
        Sent.clear();
        w.btnNeuClick();
        QCoreApplication::processEvents();
        QCOMPARE(Sent.size(), std::size_t{1});
        QCOMPARE(Sent.front().Type, QAccessible::ObjectReorder);
        QCOMPARE(Sent.front().Card, 0);

        // A pair: each card turned is announced, and both once more as they leave the board.
        const int partner = PartnerOf(w.Game(), 1);
        Sent.clear();
        QAccessibleInterface* first = Item(w, 1);
        first->actionInterface()->doAction(TCardAccessible::TurnAction());
        QCOMPARE(NameOf(w, 1), QStringLiteral("Karte 1, verdeckt")); // a click, from the event loop
        QCoreApplication::processEvents(); // the click
        QCoreApplication::processEvents(); // its announcement
        QVERIFY(NameOf(w, 1).startsWith(QStringLiteral("Karte 1: ")));
        // The partner comes second, so its click completes the pair and both cards leave the
        // board.
        Item(w, partner)->actionInterface()->doAction(TCardAccessible::TurnAction());
        QCoreApplication::processEvents(); // the click, its judging and pause
        QCoreApplication::processEvents();
        QCOMPARE(NameOf(w, 1), QStringLiteral("Karte 1, gefunden"));
        QCOMPARE(NameOf(w, partner), QStringLiteral("Karte %1, gefunden").arg(partner));
        QVERIFY(Item(w, 1)->state().disabled);
        std::map<int, int> named;
        std::vector<int> focused;
        for (const TSentEvent& event : Sent) {
            // The index alone makes an entry, whatever the event's type. The size check further
            // down therefore proves that no event at all concerned another card or the board
            // itself (0).
            named[event.Card] += event.Type == QAccessible::NameChanged;
            if (event.Type == QAccessible::Focus)
                focused.push_back(event.Card);
            QVERIFY(event.Type != QAccessible::ObjectReorder);
        }
        // Each card as it turns; as the pair leaves, the card the screen reader is not on (it
        // keeps quiet when the focus comes to the item it is on).
        QCOMPARE(focused, (std::vector<int>{1, partner, 1}));
        // Once when the card is turned and once when it is found.
        QCOMPARE(named[1], 2);
        QCOMPARE(named[partner], 2);
        QCOMPARE(named.size(), std::size_t{2});
        // The keyboard focus never left the media player.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.MediaPlayer1));
    }

    void AnActionDuringAPauseIsRefusedLikeAClick()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.btnNeuClick();
        // Looks for a card that does not match card 1, so that the two clicks below end in a pause
        // and no pair.
        int other = 2;
        while (w.Game().Card(other).PicIndex == w.Game().Card(1).PicIndex)
            ++other;
        // A card that is neither of the two clicked: 3 when the second click is on card 2, and 4
        // when it is on card 3.
        const int third = other == 3 ? 4 : 3;
        test.Pause.During = [&] {
            test.Pause.During = nullptr;
            Item(w, third)->actionInterface()->doAction(TCardAccessible::TurnAction());
        };
        w.Image1Click(*w.Board()->Card(1));
        w.Image1Click(*w.Board()->Card(other));
        QCoreApplication::processEvents();
        // The refusal shows in two ways: exactly one beep, and the third card still face down
        // after the event loop has run.
        QCOMPARE(test.Beeps, 1);
        QVERIFY(!w.Game().Card(third).FaceUp);
        QCOMPARE(NameOf(w, third), QStringLiteral("Karte %1, verdeckt").arg(third));
    }

    void EveryControlHasAGermanName()
    {
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QStringList names;
        // The names are collected in the order of the button enumeration, so the list below must
        // follow that order.
        for (int b = 0; b < TMediaPlayer::btCount; ++b)
            names << QAccessible::queryAccessibleInterface(w.MediaPlayer1->Button(static_cast<TMediaPlayer::TButton>(b)))->text(QAccessible::Name);
        QCOMPARE(names, (QStringList{"Abspielen", "Pause", "Stopp", "Ans Ende", "An den Anfang", "Vorspulen", "Zurückspulen", "Aufnahme",
                                     "Auswerfen"}));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.sttTitle)->text(QAccessible::Name), QStringLiteral("Titel: Pellarino"));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.Board())->text(QAccessible::Name), QStringLiteral("Spielfeld"));
    }
};

UI_SUITE(AccessibilityTest);
#include "AccessibilityTest.moc"

// SPDX-License-Identifier: GPL-2.0-or-later
#include "BoardAccessible.h"

#include "Board.h"
#include "CardBoard.h"

#include <QWindow>

namespace pellarino {

namespace {

// Presents the card board to assistive technology as a list with one item per card, and routes the
// board's accessibility events. Qt calls the factory with a class name and gets a list interface
// for a card board or null for anything else. The list creates card items on demand and remembers
// their ids, while the items keep no card state and ask the board each time. Actions travel the
// other way, from an item to the board's click handling.
QAccessibleInterface* MakeBoardAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(TCardBoard::staticMetaObject.className()) && object && object->isWidgetType())
        return new TBoardAccessible(static_cast<TCardBoard*>(object));
    return nullptr;
}

} // namespace

namespace {
TAccessibleSink Sink = nullptr; // the window's thread only, as everything accessible
} // namespace

void SetAccessibleSink(TAccessibleSink sink)
{
    Sink = sink;
}

bool AccessibilityListening()
{
    // A sink counts as a listener even while Qt's own accessibility is inactive. The board asks
    // this before it collects changes.
    return Sink || QAccessible::isActive();
}

void SendAccessibleEvent(QAccessibleEvent& event)
{
    // The event is only lent for the call: the board passes locals, so a sink must copy what it
    // wants to keep.
    if (Sink)
        Sink(&event);
    else
        QAccessible::updateAccessibility(&event);
}

void TBoardAccessible::Install()
{
    // Every board's constructor comes through here; the static's initialiser runs once, so the
    // factory is installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(MakeBoardAccessible);
        return true;
    }();
    (void)installed;
}

TBoardAccessible::TBoardAccessible(TCardBoard* board) : QAccessibleWidget(board, QAccessible::List, QStringLiteral("Spielfeld"))
{
}

TBoardAccessible::~TBoardAccessible()
{
    // Qt's registry holds the items, so they are removed by id along with the list. A 0 marks a
    // card nobody asked for.
    for (const QAccessible::Id id : FCards)
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
}

TCardBoard* TBoardAccessible::Board() const
{
    return static_cast<TCardBoard*>(widget());
}

int TBoardAccessible::childCount() const
{
    return Board()->CardCount();
}

QAccessibleInterface* TBoardAccessible::Card(int card) const
{
    // Checked against the current board, since FCards may be longer: it grows but never shrinks
    // when a smaller board is built.
    if (card < 1 || card > Board()->CardCount())
        return nullptr;
    if (FCards.size() < static_cast<std::size_t>(card))
        FCards.resize(static_cast<std::size_t>(card), 0);
    // A reference into the vector, so the new id is stored in place and the next call for this
    // card finds the same item.
    QAccessible::Id& id = FCards[static_cast<std::size_t>(card) - 1];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new TCardAccessible(Board(), card));
    return QAccessible::accessibleInterface(id);
}

QAccessibleInterface* TBoardAccessible::child(int index) const
{
    return Card(index + 1);
}

int TBoardAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    // Stops at the current card count: after going from 20 cards to 12, the ids of cards 13 to 20
    // are still stored but are no longer children. The search creates no items.
    for (std::size_t i = 0; i < FCards.size() && static_cast<int>(i) < childCount(); ++i)
        if (FCards[i] == id)
            return static_cast<int>(i);
    return -1;
}

QAccessibleInterface* TBoardAccessible::childAt(int x, int y) const
{
    // Cells lie in the board area's coordinates, not the widget's. With the board at (10, 20), its
    // local point (5, 5) becomes (15, 25) before the lookup.
    const QPoint inArea = Board()->mapFromGlobal(QPoint(x, y)) + Board()->pos();
    const TCardFrame* cell = Board()->CellAt(inArea);
    return cell ? Card(cell->Tag()) : nullptr;
}

QString TBoardAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Spielfeld");
    if (t == QAccessible::Description)
        return QStringLiteral("%1 Karten in %2 Spalten und %3 Zeilen").arg(Board()->CardCount()).arg(Board()->Cols()).arg(Board()->Rows());
    return QAccessibleWidget::text(t);
}

TCardAccessible::TCardAccessible(TCardBoard* board, int card) : FBoard(board), FCard(card) {}

QString TCardAccessible::TurnAction()
{
    return QStringLiteral("Umdrehen");
}

bool TCardAccessible::isValid() const
{
    // The guarded pointer turns null when the board is destroyed, and the number may exceed a
    // smaller new board. An item kept from a larger board becomes valid again once its number
    // exists.
    return FBoard && FCard <= FBoard->CardCount();
}

QWindow* TCardAccessible::window() const
{
    return FBoard ? FBoard->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TCardAccessible::parent() const
{
    return FBoard ? QAccessible::queryAccessibleInterface(FBoard.data()) : nullptr;
}

QString TCardAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return QString();
    // Cards are numbered down the columns, so the row count alone gives the place: with 4 rows,
    // card 7 is in row 3 of column 2.
    if (t == QAccessible::Description)
        return QStringLiteral("Zeile %1, Spalte %2").arg(CardRow(FCard, FBoard->Rows())).arg(CardColumn(FCard, FBoard->Rows()));
    if (t != QAccessible::Name)
        return QString();
    // A card face down never tells its picture.
    const TCardDescription card = FBoard->Describe(FCard);
    switch (card.State) {
    case TCardDescription::TState::FaceDown:
        return QStringLiteral("Karte %1, verdeckt").arg(FCard);
    case TCardDescription::TState::FaceUp:
        return QStringLiteral("Karte %1: %2").arg(FCard).arg(card.Picture);
    case TCardDescription::TState::Found:
        return QStringLiteral("Karte %1, gefunden").arg(FCard);
    case TCardDescription::TState::Empty:
        break;
    }
    return QStringLiteral("Karte %1, leer").arg(FCard);
}

QRect TCardAccessible::rect() const
{
    const TCardFrame* cell = isValid() ? FBoard->Card(FCard) : nullptr;
    if (!cell)
        return QRect();
    // The reverse of childAt: the board's position is subtracted to get widget coordinates, which
    // are then mapped to the screen.
    return QRect(FBoard->mapToGlobal(cell->pos() - FBoard->pos()), cell->size());
}

QAccessible::State TCardAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const auto shown = FBoard->Describe(FCard).State;
    state.checkable = true;
    // Only a face-up card is checked. A found one is unchecked and disabled, so one move can
    // change both flags, and the board's change event names both.
    state.checked = shown == TCardDescription::TState::FaceUp;
    state.disabled = shown == TCardDescription::TState::Found || shown == TCardDescription::TState::Empty;
    state.invisible = !FBoard->isVisible() || rect().isEmpty();
    return state;
}

void* TCardAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList TCardAccessible::actionNames() const
{
    return {TurnAction()};
}

QString TCardAccessible::localizedActionName(const QString& name) const
{
    return name;
}

QString TCardAccessible::localizedActionDescription(const QString& name) const
{
    return name == TurnAction() ? QStringLiteral("Dreht die Karte um, wie ein Klick") : QString();
}

void TCardAccessible::doAction(const QString& name)
{
    // Activate queues the click, so this returns before the card turns, and the card is looked up
    // again when the click runs. Other action names are ignored.
    if (name == TurnAction() && isValid())
        FBoard->Activate(FCard);
}

} // namespace pellarino

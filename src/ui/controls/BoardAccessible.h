// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace pellarino {

class TCardBoard;

// The board as assistive technology sees it: a list of cards, each an item with its own name
// ("Karte 7, verdeckt", "Karte 7: Hund", "Karte 7, gefunden"), its place as description, and
// one action, "Umdrehen", which clicks it. Qt makes these only when a client asks, so with no
// assistive technology listening the board builds none.
class TBoardAccessible final : public QAccessibleWidget {
public:
    explicit TBoardAccessible(TCardBoard* board);
    ~TBoardAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    // A card's item (numbered from 1), made once per card number and kept by its id: a client
    // holding it never finds it deleted under it, and no existing card is ever a null child.
    QAccessibleInterface* Card(int card) const;

    // Registers the factory that makes this interface for every card board.
    static void Install();

private:
    TCardBoard* Board() const;

    mutable std::vector<QAccessible::Id> FCards; // by card number - 1; 0 until asked for
};

// Where the board's accessibility events go: Qt's bridge to assistive technology (AT-SPI), which
// takes them only while a client listens; or a recorder, which listens always (offscreen, where
// the widget tests run, Qt has no bridge at all). Null: Qt's bridge.
using TAccessibleSink = void (*)(QAccessibleEvent* event);
void SetAccessibleSink(TAccessibleSink sink);
// Whether anybody listens; with nobody, no event is made.
bool AccessibilityListening();
void SendAccessibleEvent(QAccessibleEvent& event);

// One card of the board.
class TCardAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TCardAccessible(TCardBoard* board, int card);

    static QString TurnAction();

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionName(const QString& name) const override;
    QString localizedActionDescription(const QString& name) const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TCardBoard> FBoard;
    int FCard;
};

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "CardBoard.h"

#include "Board.h"
#include "BoardAccessible.h"
#include "WindowLook.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <set>
#include <utility>
#include <stdexcept>
#include <string>

namespace pellarino {

TCardBoard::TCardBoard(QWidget* parent) : QWidget(parent), FQueue([this](const TDecoded& result) { Decoded(result); })
{
    FQueue.OnIdle([this] {
        if (OnSettled)
            OnSettled();
    });
    setObjectName(QStringLiteral("board"));
    TBoardAccessible::Install();
    FAnnounce.setSingleShot(true);
    FAnnounce.setInterval(0);
    FAnnounce.callOnTimeout(this, [this] { AnnounceChanges(); });
    setFocusPolicy(Qt::NoFocus);
    // Every pixel belongs to a cell, and every cell paints all of its own.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void TCardBoard::Build(int cols, int rows)
{
    FPressed = 0;
    Changed(0);
    FCols = std::max(0, cols);
    FRows = std::max(0, rows);
    FCells.assign(static_cast<std::size_t>(FCols) * static_cast<std::size_t>(FRows), TCardFrame());
    for (int col = 1; col <= FCols; ++col)
        for (int row = 1; row <= FRows; ++row) {
            *CellOf(col, row) = TCardFrame(CardNumber(col, row, FRows));
            CellOf(col, row)->Slot().SetFit(FFit);
        }
}

void TCardBoard::SetFit(TPicture::TFit fit)
{
    FFit = fit;
    for (TCardFrame& cell : FCells)
        cell.Slot().SetFit(fit);
    update();
}

void TCardBoard::Clear()
{
    Build(0, 0);
    Layout(QRect());
}

void TCardBoard::Layout(const QRect& grid)
{
    if (!FCells.empty()) {
        const int w = grid.width() / FCols;
        const int h = grid.height() / FRows;
        for (int col = 1; col <= FCols; ++col)
            for (int row = 1; row <= FRows; ++row)
                CellOf(col, row)->setGeometry(QRect(grid.x() + (col - 1) * w, grid.y() + (row - 1) * h, w, h));
    }
    QRect covered;
    for (const TCardFrame& cell : FCells)
        if (!cell.geometry().isEmpty())
            covered |= cell.geometry();
    setGeometry(covered);
    setVisible(!covered.isEmpty());
    update();
}

TCardFrame* TCardBoard::CellOf(int col, int row)
{
    if (col < 1 || col > FCols || row < 1 || row > FRows)
        return nullptr;
    return &FCells[static_cast<std::size_t>(PanelIndex(col, row, FCols))];
}

const TCardFrame* TCardBoard::Cell(int col, int row) const
{
    return const_cast<TCardBoard*>(this)->CellOf(col, row);
}

TCardFrame* TCardBoard::CardOf(int card)
{
    if (card < 1 || card > static_cast<int>(FCells.size()) || FRows <= 0)
        return nullptr;
    return CellOf(CardColumn(card, FRows), CardRow(card, FRows));
}

const TCardFrame* TCardBoard::Card(int card) const
{
    return const_cast<TCardBoard*>(this)->CardOf(card);
}

void TCardBoard::SetPicture(int card, TPictureRef picture)
{
    TCardFrame* cell = CardOf(card);
    if (!cell)
        throw std::out_of_range("no card " + std::to_string(card));
    cell->SetLoading({});
    cell->Slot().Set(std::move(picture));
    update(cell->geometry().translated(-pos()));
    Changed(card);
}

void TCardBoard::LoadPicture(int card, const std::string& key, std::function<TPictureRef()> load)
{
    TCardFrame* cell = CardOf(card);
    if (!cell)
        throw std::out_of_range("no card " + std::to_string(card));
    cell->SetLoading(key);
    // At this card's size: "Alle umdrehen" loads a thousand cards, and the largest card is a
    // walk over all of them.
    FQueue.RequestLoad(key, std::move(load), Target(*cell));
}

TCardDescription TCardBoard::Describe(int card) const
{
    return DescribeCard ? DescribeCard(card) : TCardDescription{};
}

void TCardBoard::Activate(int card)
{
    QTimer::singleShot(0, this, [this, card] {
        if (const TCardFrame* cell = Card(card); cell && OnClick)
            OnClick(*cell);
    });
}

TCardBoard::TWholeChange::TWholeChange(TCardBoard& board) : FBoard(board)
{
    ++FBoard.FWholeChanges;
}

TCardBoard::TWholeChange::~TWholeChange()
{
    if (--FBoard.FWholeChanges == 0)
        FBoard.Changed(0);
}

void TCardBoard::Changed(int card)
{
    // With nobody listening nothing is kept, and no accessible object is made.
    if (!AccessibilityListening())
        return;
    if (card == 0 || FWholeChanges > 0)
        FChangedWhole = true;
    else
        FChanged.push_back(card);
    FAnnounce.start();
}

void TCardBoard::AnnounceChanges()
{
    // A deal handles events in its pause: the list changes once it is over.
    if (FWholeChanges > 0)
        return;
    const bool whole = std::exchange(FChangedWhole, false);
    std::vector<int> cards = std::exchange(FChanged, {});
    if (!AccessibilityListening())
        return;
    auto* list = static_cast<TBoardAccessible*>(QAccessible::queryAccessibleInterface(this));
    if (!list)
        return;
    if (whole) {
        // One change of the list, however many cards a deal turned.
        FAnnounced = 0;
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        SendAccessibleEvent(reordered);
        return;
    }
    std::sort(cards.begin(), cards.end());
    cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
    QAccessible::State changed;
    changed.checked = true;
    changed.disabled = true;
    for (const int card : cards) {
        QAccessibleInterface* item = list->Card(card);
        if (!item)
            continue;
        QAccessibleStateChangeEvent state(item, changed);
        SendAccessibleEvent(state);
        QAccessibleEvent name(item, QAccessible::NameChanged);
        SendAccessibleEvent(name);
    }
    // Screen readers speak what gets the accessible focus, not a list item's new name: a changed
    // card is announced so, while the keyboard focus stays where it is. A screen reader keeps
    // quiet when the focus comes to the item it is on, so where a pair turned back or left,
    // the card it is not on tells the outcome.
    if (cards.empty())
        return;
    auto announce = std::find_if(cards.rbegin(), cards.rend(), [this](int card) { return card != FAnnounced; });
    FAnnounced = announce != cards.rend() ? *announce : cards.back();
    if (QAccessibleInterface* item = list->Card(FAnnounced)) {
        QAccessibleEvent focus(item, QAccessible::Focus);
        SendAccessibleEvent(focus);
    }
}

const TCardFrame* TCardBoard::CellAt(QPoint inBoardArea) const
{
    for (const TCardFrame& cell : FCells)
        if (cell.geometry().contains(inBoardArea))
            return &cell;
    return nullptr;
}

QSize TCardBoard::Target(const TCardFrame& cell) const
{
    return DevicePixels(*this, cell.ImageRect().size());
}

void TCardBoard::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The cells lie in the board area's coordinates.
    painter.translate(-pos());
    const QRect exposed = event->rect().translated(pos());
    for (TCardFrame& cell : FCells)
        if (cell.geometry().intersects(exposed))
            PaintCell(painter, cell);
}

void TCardBoard::PaintCell(QPainter& painter, TCardFrame& cell)
{
    const QRect frame = cell.geometry();
    const QPalette& pal = palette();
    if (frame.width() >= 2 && frame.height() >= 2) {
        DrawBevel(painter, frame, pal.color(QPalette::Light), pal.color(QPalette::Dark));
        DrawBevel(painter, frame.adjusted(1, 1, -1, -1), pal.color(QPalette::Dark), pal.color(QPalette::Light));
    }
    const QRect place = cell.ImageRect();
    if (place.isEmpty())
        return;
    // Drawn when it is there; until then, what the cell showed, stretched.
    if (cell.HasPicture())
        cell.Slot().Refresh(Target(cell), FQueue);
    cell.Slot().Draw(painter, place, pal.color(QPalette::Window));
}

void TCardBoard::Decoded(const TDecoded& result)
{
    std::vector<int> failed;
    // The cards that waited for the load take its picture, and then its decoding as any card.
    if (!result.LoadKey.empty())
        for (TCardFrame& cell : FCells) {
            if (cell.Loading() != result.LoadKey)
                continue;
            cell.SetLoading({});
            if (result.Loaded) {
                cell.Slot().Set(result.Loaded);
                Changed(cell.Tag());
            } else {
                failed.push_back(cell.Tag());
            }
        }
    // Each result meets every cell: a card's target (its size on the screen) is worked out
    // only for the cells it is for.
    for (TCardFrame& cell : FCells) {
        if (!cell.Slot().IsFor(result))
            continue;
        const auto outcome = cell.Slot().Decoded(result, Target(cell));
        // Every cell with the picture drops it, so later repaints do not ask for it again.
        if (outcome == TPictureSlot::TDecodedFor::Failed)
            failed.push_back(cell.Tag());
        update(cell.geometry().translated(-pos()));
    }
    if (!failed.empty()) {
        // Once the loop is done: what the cards show next is the game's to say.
        if (OnPictureFailed)
            OnPictureFailed(failed, FailureMessage(*result.Failure));
        else
            TPictureSlot::ReportFailure(*result.Failure);
    }
    if (OnDecoded)
        OnDecoded();
}

bool TCardBoard::OnScreen() const
{
    const QWindow* shown = window()->windowHandle();
    return isVisible() && shown && shown->isExposed();
}

bool TCardBoard::PicturePending(int card) const
{
    const TCardFrame* cell = Card(card);
    return cell && (!cell->Loading().empty() || (cell->HasPicture() && IsMissing(*cell))) && OnScreen();
}

bool TCardBoard::Decoding()
{
    return !FQueue.Idle();
}

bool TCardBoard::IsMissing(const TCardFrame& cell) const
{
    return !cell.Loading().empty() || (!cell.ImageRect().isEmpty() && !cell.Slot().IsCurrent(Target(cell)));
}

int TCardBoard::PicturesMissing() const
{
    return static_cast<int>(std::count_if(FCells.begin(), FCells.end(), [this](const TCardFrame& cell) { return IsMissing(cell); }));
}

void TCardBoard::DecodeAhead(std::vector<TAhead> pictures)
{
    std::set<std::string> keys;
    for (const TAhead& ahead : pictures)
        keys.insert(ahead.Key);
    FQueue.CancelAhead([&keys](const std::string& key) { return keys.count(key) > 0; });
    const QSize largest = LargestCard();
    for (TAhead& ahead : pictures)
        if (Card(ahead.Card))
            FQueue.RequestAhead(std::move(ahead.Load), largest, ahead.Key);
}

QSize TCardBoard::LargestCard() const
{
    QSize largest;
    for (const TCardFrame& cell : FCells)
        largest = largest.expandedTo(Target(cell));
    return largest;
}

bool TCardBoard::WaitForPictures(int timeoutMs)
{
    // Nothing is drawn where nobody can see it (a hidden or minimised window).
    if (!OnScreen())
        return false;
    return FQueue.WaitUntil([this] { return PicturesMissing() == 0; }, [this] {
        // The missing pictures are asked for; those already decoded are taken now. One
        // rectangle around them is drawn: a region of thousands of rectangles costs more to
        // build than painting the cards between them.
        QRect missing;
        for (TCardFrame& cell : FCells) {
            if (!IsMissing(cell))
                continue;
            cell.Slot().Refresh(Target(cell), FQueue);
            missing |= cell.ImageRect();
        }
        repaint(missing.translated(-pos()));
    }, timeoutMs);
}

void TCardBoard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Only a card's picture takes clicks, not its bevels.
        const QPoint at = event->position().toPoint() + pos();
        const TCardFrame* cell = CellAt(at);
        FPressed = cell && cell->ImageRect().contains(at) ? cell->Tag() : 0;
    }
    QWidget::mousePressEvent(event);
}

void TCardBoard::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a double click, not a click; the game handles none.
    // (Qt's default would take it for one more press.)
    FPressed = 0;
    event->accept();
}

void TCardBoard::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint() + pos();
    const TCardFrame* pressed = Card(FPressed);
    FPressed = 0;
    // A click is a press and a release over the same card's picture.
    if (pressed && event->button() == Qt::LeftButton && pressed->ImageRect().contains(at) && OnClick)
        OnClick(*pressed);
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace pellarino

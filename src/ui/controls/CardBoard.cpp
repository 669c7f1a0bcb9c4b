// SPDX-License-Identifier: GPL-2.0-or-later
#include "CardBoard.h"

#include "ErrorReport.h"
#include "Errors.h"
#include "WindowLook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace pellarino {

TCardBoard::TCardBoard(std::vector<TCardFrame>& cells, QWidget* parent)
    : QWidget(parent), FCells(cells), FQueue([this](const TDecoded& result) { Decoded(result); })
{
    setObjectName(QStringLiteral("board"));
    setFocusPolicy(Qt::NoFocus);
    // Every pixel belongs to a cell, and every cell paints all of its own.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void TCardBoard::CellsChanged()
{
    FPressed = nullptr;
    QRect covered;
    for (const TCardFrame& cell : FCells)
        if (!cell.geometry().isEmpty())
            covered |= cell.geometry();
    setGeometry(covered);
    setVisible(!covered.isEmpty());
    update();
}

void TCardBoard::SetPicture(std::size_t index, TPictureRef picture)
{
    TCardFrame& cell = FCells.at(index);
    if (!picture)
        cell.FShown.reset();
    cell.FPicture = std::move(picture);
    cell.FShownIsCurrent = false;
    update(cell.geometry().translated(-pos()));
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
    const QRect place = cell.ImageRect();
    const qreal ratio = devicePixelRatioF();
    return QSize(qMax(1, qRound(place.width() * ratio)), qMax(1, qRound(place.height() * ratio)));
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
    if (cell.FPicture) {
        const QSize target = Target(cell);
        if (!cell.FShownIsCurrent || cell.FShown->size() != target) {
            if (auto render = cell.FPicture->RenderedFromSource(target)) {
                cell.FShown = std::move(render);
                cell.FShownIsCurrent = true;
            } else {
                // Drawn when it is there; until then, what the cell showed, stretched.
                FQueue.Request(cell.FPicture, target);
            }
        }
    }
    if (cell.FShown)
        painter.drawImage(place, *cell.FShown);
    else
        painter.fillRect(place, pal.color(QPalette::Window));
}

void TCardBoard::Decoded(const TDecoded& result)
{
    bool failed = false;
    for (TCardFrame& cell : FCells) {
        if (!cell.FPicture || cell.FPicture->Identity() != result.Identity)
            continue;
        if (!result.Failure.empty()) {
            // Reported once: the cells drop the picture, so later repaints show nothing.
            cell.FPicture.reset();
            cell.FShown.reset();
            failed = true;
        } else if (auto render = cell.FPicture->RenderedFromSource(Target(cell))) {
            // Taken at once: the render keeps the source alive.
            cell.FShown = std::move(render);
            cell.FShownIsCurrent = true;
        }
        update(cell.geometry().translated(-pos()));
    }
    if (failed) {
        const EError copy("EInvalidGraphic", result.Failure);
        QTimer::singleShot(0, qApp, [copy] { ShowException(copy); });
    }
}

bool TCardBoard::IsMissing(const TCardFrame& cell) const
{
    return cell.FPicture && !cell.ImageRect().isEmpty() && (!cell.FShownIsCurrent || cell.FShown->size() != Target(cell));
}

int TCardBoard::PicturesMissing() const
{
    return static_cast<int>(std::count_if(FCells.begin(), FCells.end(), [this](const TCardFrame& cell) { return IsMissing(cell); }));
}

bool TCardBoard::WaitForPictures(int timeoutMs)
{
    // Nothing is drawn where nobody can see it (a hidden or minimised window).
    const QWindow* shown = window()->windowHandle();
    if (!isVisible() || !shown || !shown->isExposed())
        return false;
    return FQueue.WaitUntil([this] { return PicturesMissing() == 0; }, [this] {
        // The missing pictures are asked for; those already decoded are taken now. One
        // rectangle around them is drawn: a region of thousands of rectangles costs more to
        // build than painting the cards between them.
        QRect missing;
        for (TCardFrame& cell : FCells) {
            if (!IsMissing(cell))
                continue;
            if (auto render = cell.FPicture->RenderedFromSource(Target(cell))) {
                cell.FShown = std::move(render);
                cell.FShownIsCurrent = true;
            } else {
                FQueue.Request(cell.FPicture, Target(cell));
            }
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
        FPressed = cell && cell->ImageRect().contains(at) ? cell : nullptr;
    }
    QWidget::mousePressEvent(event);
}

void TCardBoard::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a double click, not a click; the game handles none.
    // (Qt's default would take it for one more press.)
    FPressed = nullptr;
    event->accept();
}

void TCardBoard::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint() + pos();
    const TCardFrame* pressed = FPressed;
    FPressed = nullptr;
    // A click is a press and a release over the same card's picture.
    if (pressed && event->button() == Qt::LeftButton && pressed->ImageRect().contains(at) && OnClick)
        OnClick(*pressed);
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace pellarino

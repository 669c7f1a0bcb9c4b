// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "CardFrame.h"
#include "DecodeQueue.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace pellarino {

// The cards of the board, drawn in one control above the board area: thousands of cards as
// controls of their own would cost the window its speed. Pictures are decoded on worker
// threads; each card is drawn when its picture is there.
class TCardBoard : public QWidget {
    Q_OBJECT
public:
    // The cells are the window's; the board draws them and reports clicks on them.
    TCardBoard(std::vector<TCardFrame>& cells, QWidget* parent);

    // Called with the cell whose picture was clicked with the left button.
    std::function<void(const TCardFrame&)> OnClick;

    // After the cells were replaced or moved: covers them and draws them anew.
    void CellsChanged();
    // The picture of a cell (by its index); null empties it.
    void SetPicture(std::size_t index, TPictureRef picture);
    // The cell under a point of the board area (panMain), or null.
    const TCardFrame* CellAt(QPoint inBoardArea) const;

    // Waits until every card's picture is decoded and drawn, at most timeoutMs when given (-1:
    // no limit). Whether all are drawn; a window not on the screen draws nothing and waits for
    // nothing.
    bool WaitForPictures(int timeoutMs = -1);
    // Cards whose picture is not yet drawn at their size.
    int PicturesMissing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QSize Target(const TCardFrame& cell) const;
    void PaintCell(QPainter& painter, TCardFrame& cell);
    void Decoded(const TDecoded& result);
    bool IsMissing(const TCardFrame& cell) const;

    std::vector<TCardFrame>& FCells;
    // The cell where the left button went down, as long as it is held.
    const TCardFrame* FPressed = nullptr;
    TDecodeQueue FQueue;
};

} // namespace pellarino

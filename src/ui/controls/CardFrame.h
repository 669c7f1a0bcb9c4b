// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Picture.h"

#include <QRect>

#include <memory>

namespace pellarino {

// One card's cell on the board: a frame with a raised outer and a lowered inner bevel, 1 pixel
// each, and the card's picture stretched over the space inside the bevels. The board draws the
// cells (TCardBoard); a cell only says where it lies and what it shows.
class TCardFrame {
public:
    explicit TCardFrame(int tag = 0) : FTag(tag) {}

    int Tag() const { return FTag; }

    // Where the frame lies in the board area (panMain).
    const QRect& geometry() const { return FGeometry; }
    QPoint pos() const { return FGeometry.topLeft(); }
    QSize size() const { return FGeometry.size(); }
    int width() const { return FGeometry.width(); }
    int height() const { return FGeometry.height(); }
    void setGeometry(const QRect& rect) { FGeometry = rect; }
    // The picture's place, inside the bevels.
    QRect ImageRect() const { return FGeometry.adjusted(kBevel, kBevel, -kBevel, -kBevel); }

    bool HasPicture() const { return FPicture != nullptr; }
    const TPictureRef& Picture() const { return FPicture; }

    static constexpr int kBevel = 2;

private:
    friend class TCardBoard;
    int FTag;
    QRect FGeometry;
    TPictureRef FPicture;
    // What is drawn: the picture's render at the cell's size once it is decoded; until then what
    // the cell showed before (a card's back stays until its picture is there).
    std::shared_ptr<const QImage> FShown;
    bool FShownIsCurrent = false;
};

} // namespace pellarino

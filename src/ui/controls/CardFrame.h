// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PictureSlot.h"

#include <QRect>

#include <string>

namespace pellarino {

// One card's cell on the board: a frame with a raised outer and a lowered inner bevel, 1 pixel
// each, and the card's picture stretched over the space inside the bevels. The board owns and
// draws the cells (TCardBoard); a cell says where it lies and what it shows.
class TCardFrame {
public:
    explicit TCardFrame(int tag = 0) : FTag(tag) {}

    // The card's number.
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

    bool HasPicture() const { return FSlot.Picture() != nullptr; }
    const TPictureRef& Picture() const { return FSlot.Picture(); }
    // What the cell shows of its picture; the board's to change.
    const TPictureSlot& Slot() const { return FSlot; }
    TPictureSlot& Slot() { return FSlot; }

    // The key of the picture being loaded for the cell, or empty: the cell shows what it showed
    // until then.
    const std::string& Loading() const { return FLoading; }
    void SetLoading(std::string key) { FLoading = std::move(key); }

    static constexpr int kBevel = 2;

private:
    int FTag;
    QRect FGeometry;
    TPictureSlot FSlot;
    std::string FLoading;
};

} // namespace pellarino

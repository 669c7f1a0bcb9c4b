// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Picture.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <string>

class QPainter;

namespace pellarino {

class TDecodeQueue;
struct TDecoded;

// What a control shows of a picture at its size: the picture, its render once decoded at that
// size, and until then what it showed before (a card's back stays until its picture is there).
// Used by the card board for each card and by the picture control.
class TPictureSlot {
public:
    const TPictureRef& Picture() const { return FPicture; }
    // A new picture; what is shown stays until it is decoded. Null empties the slot.
    void Set(TPictureRef picture);
    // How the picture fills its place: stretched (the default) or covering it, cut at the edges.
    // A change makes the slot draw anew.
    void SetFit(TPicture::TFit fit);
    // What to draw, or null for nothing.
    const QImage* Shown() const { return FShown.get(); }
    // Draws what is shown over place; transparent parts of a picture, and an empty slot, show
    // the face colour (never black).
    void Draw(QPainter& painter, const QRect& place, const QColor& face) const;
    // Whether the picture, if any, is drawn at target (device pixels).
    bool IsCurrent(QSize target) const;
    // Makes the slot current at target: from a source already decoded, else by asking the queue
    // to decode one (the slot then waits for Decoded).
    void Refresh(QSize target, TDecodeQueue& queue);
    // Takes a render at target from a source already decoded; whether the slot is current now.
    bool Take(QSize target);

    // Whether a decoding's result is for this slot's picture.
    bool IsFor(const TDecoded& result) const;

    enum class TDecodedFor { Other, Taken, Failed };
    // A decoding's result: for another picture; taken (drawn at target once the source covers
    // it); or failed, and the slot dropped its picture, so it shows nothing and is not asked
    // again. The failure is then the caller's to report (ReportFailure), once for all its slots.
    TDecodedFor Decoded(const TDecoded& result, QSize target);

    // Reports a decoding's failure in the error box, from the event loop: the result arrives in
    // the middle of a control's work.
    static void ReportFailure(const TPictureFailure& failure);

private:
    TPictureRef FPicture;
    std::shared_ptr<const QImage> FShown;
    bool FShownIsCurrent = false; // else FShown is what was shown before
    TPicture::TFit FFit = TPicture::TFit::Stretch;
};

} // namespace pellarino

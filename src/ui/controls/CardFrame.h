// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QFrame>

namespace pellarino {

class TImage;

// A card frame: a panel with a raised outer and a lowered inner bevel, 1 pixel each, holding
// the card's picture control, which fills the space inside the bevels.
class TCardFrame : public QFrame {
public:
    TCardFrame(int tag, QWidget* parent);

    int Tag() const { return FTag; }
    TImage* Image() const { return FImage; }

    static constexpr int kBevel = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int FTag;
    TImage* FImage;
};

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "MediaPlayer.h"

#include "ErrorReport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace pellarino {

namespace {

// The buttons' symbols, drawn as shapes at whatever size and pixel ratio the button asks for, in
// the palette's button text colour (its disabled colour for a disabled button): sharp on HiDPI
// screens and readable in light and dark palettes alike.
class TMediaIconEngine final : public QIconEngine {
public:
    explicit TMediaIconEngine(TMediaPlayer::TButton button) : FButton(button) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QApplication::palette("QToolButton");
        const QColor colour = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        // Pen, brush, render hint and transform all change below, and the painter is the caller's;
        // restore() at the end puts them back.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        // Drawn on a 16 x 16 grid scaled to the rectangle.
        const qreal side = qMin(rect.width(), rect.height());
        // Centres the square grid in the rectangle: at 24 x 16 the side is 16, so the origin moves
        // 4 to the right and 0 down. This comes before scale(), so that the offset counts in the
        // rectangle's units and not in grid units.
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / 16.0, side / 16.0);
        // The tip lies at height 8, the middle of the grid. With left > right the same path points
        // left, as in triangle(8, 2.5) for btBack.
        const auto triangle = [painter](qreal left, qreal right) { // pointing right when right > left
            QPainterPath path;
            path.moveTo(left, 3);
            path.lineTo(right, 8);
            path.lineTo(left, 13);
            path.closeSubpath();
            painter->drawPath(path);
        };
        switch (FButton) {
        case TMediaPlayer::btPlay: triangle(4, 13); break;
        case TMediaPlayer::btPause:
            painter->drawRect(QRectF(4, 3, 3, 10));
            painter->drawRect(QRectF(9, 3, 3, 10));
            break;
        case TMediaPlayer::btStop: painter->drawRect(QRectF(3.5, 3.5, 9, 9)); break;
        case TMediaPlayer::btNext:
            triangle(2, 7.5);
            triangle(7, 12.5);
            painter->drawRect(QRectF(12.5, 3, 1.8, 10));
            break;
        case TMediaPlayer::btPrev:
            painter->drawRect(QRectF(1.7, 3, 1.8, 10));
            triangle(8.5, 3.5);
            triangle(14, 9);
            break;
        case TMediaPlayer::btStep:
            triangle(2.5, 8);
            triangle(8, 13.5);
            break;
        case TMediaPlayer::btBack:
            triangle(8, 2.5);
            triangle(13.5, 8);
            break;
        case TMediaPlayer::btRecord: painter->drawEllipse(QRectF(3, 3, 10, 10)); break;
        // Reached for btEject, the one button without a case of its own.
        default: { // eject
            QPainterPath path;
            path.moveTo(8, 2);
            path.lineTo(14, 9);
            path.lineTo(2, 9);
            path.closeSubpath();
            painter->drawPath(path);
            painter->drawRect(QRectF(2, 11, 12, 2.5));
            break;
        }
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // size is in device pixels; the pixmap carries the scale, so it is drawn at its size / scale.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size);
        // Set before the painter opens, so that it works in logical units: a size of 32 x 32 at
        // scale 2 is painted as a 16 x 16 rectangle and still fills all 32 x 32 pixels.
        pixmap.setDevicePixelRatio(scale);
        // A new QPixmap holds undefined pixels, and paint() covers only the symbol itself.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), (QSizeF(size) / scale).toSize()), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new TMediaIconEngine(FButton); }

private:
    TMediaPlayer::TButton FButton;
};

} // namespace

// The music must not be null: UpdateButtons already asks it for its state here. The buttons and
// the timer are children of this widget, so Qt deletes them with it.
TMediaPlayer::TMediaPlayer(std::unique_ptr<ITitleMusic> music, QWidget* parent)
    : QWidget(parent), FMusic(std::move(music)), FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("MediaPlayer1"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);

    // In the order of TButton, since the loop below uses one index for the name, the icon, the
    // action and the place in FButtons.
    const std::array<QString, btCount> names = {
        QStringLiteral("Abspielen"),  QStringLiteral("Pause"),        QStringLiteral("Stopp"),
        QStringLiteral("Ans Ende"),   QStringLiteral("An den Anfang"), QStringLiteral("Vorspulen"),
        QStringLiteral("Zurückspulen"), QStringLiteral("Aufnahme"),   QStringLiteral("Auswerfen"),
    };
    for (int i = 0; i < btCount; ++i) {
        auto* b = new QToolButton(this);
        // The focus stays on the bar itself, whose keyPressEvent moves between the buttons.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setIcon(QIcon(new TMediaIconEngine(static_cast<TButton>(i))));
        b->setToolTip(names[i]);
        b->setAccessibleName(names[i]);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Handler shows an exception from Press in the error box instead of letting it pass
        // through Qt's signal code.
        connect(b, &QToolButton::clicked, this, Handler([this, i] { Press(static_cast<TButton>(i)); }));
        layout->addWidget(b);
        FButtons[i] = b;
    }
    // The handler captures this, so the destructor has to take it back.
    FMusic->SetFinishedHandler([this] { UpdateButtons(); });
    // While the control is in view, the buttons follow the position as the piece plays.
    connect(FTimer, &QTimer::timeout, this, &TMediaPlayer::UpdateButtons);
    FTimer->setInterval(500);
    UpdateButtons();
}

TMediaPlayer::~TMediaPlayer()
{
    // Removed before Close(), so that a finish reported while closing cannot call UpdateButtons on
    // a control being destroyed.
    FMusic->SetFinishedHandler(nullptr);
    FMusic->Close();
}

void TMediaPlayer::UpdateButtons()
{
    const auto state = FMusic->State();
    const bool open = state != TMusicState::NotOpen;
    const bool playing = state == TMusicState::Playing;
    const double pos = FMusic->Position();
    const double length = FMusic->Length();
    // A length of 0 does not count as the end, so Next and Step stay enabled for an open piece
    // without a length. With a length of 120, position 120 is the end and 119.5 is not.
    const bool atEnd = length > 0 && pos >= length;
    FButtons[btPlay]->setEnabled(open && !playing);
    FButtons[btPause]->setEnabled(playing);
    FButtons[btStop]->setEnabled(playing);
    FButtons[btNext]->setEnabled(open && !atEnd);
    FButtons[btPrev]->setEnabled(open && pos > 0);
    FButtons[btStep]->setEnabled(open && !atEnd);
    FButtons[btBack]->setEnabled(open && pos > 0);
    FButtons[btRecord]->setEnabled(false);
    FButtons[btEject]->setEnabled(false);
}

// Does not look at whether the button is enabled: Qt holds back clicks on a disabled one, and
// keyPressEvent checks before calling. Record and Eject fall to the default and do nothing.
void TMediaPlayer::Press(TButton button)
{
    switch (button) {
    case btPlay:
        FMusic->Start();
        break;
    // Both only call Stop(); neither seeks, so going back to the start takes btPrev.
    case btPause:
    case btStop:
        FMusic->Stop();
        break;
    case btNext:
        FMusic->Seek(FMusic->Length());
        break;
    case btPrev:
        FMusic->Seek(0);
        break;
    case btStep:
        FMusic->Seek(FMusic->Position() + kStepSeconds);
        break;
    case btBack:
        // Seek gets the plain difference: from position 3 it is asked for -2.
        FMusic->Seek(FMusic->Position() - kStepSeconds);
        break;
    default:
        break;
    }
    // The states are read again at once, without waiting up to 500 ms for the timer's next tick.
    UpdateButtons();
}

// Arrows move the frame and Space or Enter presses the framed button. These keys are accepted even
// when that button is disabled; any other key goes to QWidget and skips the accept() below.
void TMediaPlayer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        MoveCurrent(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        MoveCurrent(1);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (FButtons[FCurrent]->isEnabled())
            Press(static_cast<TButton>(FCurrent));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TMediaPlayer::MoveCurrent(int delta)
{
    // Adding btCount keeps the left side of % from going negative: from 0 with delta -1 it gives 8
    // % 9 = 8, and from 8 with delta 1 it gives 18 % 9 = 0. So the frame wraps round at both ends.
    FCurrent = (FCurrent + delta + btCount) % btCount;
    ShowCurrent();
}

void TMediaPlayer::ShowCurrent()
{
    update();
}

void TMediaPlayer::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The button that the keys act on is framed while the control has the focus.
    if (!hasFocus())
        return;
    QPainter p(this);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    // A thin pen draws the right and bottom edges one pixel beyond the rectangle, so only left and
    // top are shifted. The frame then lies just outside the button, in the layout's margin of 1
    // and spacing of 2; inside, the child button would cover it.
    p.drawRect(FButtons[FCurrent]->geometry().adjusted(-1, -1, 0, 0));
}

void TMediaPlayer::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    ShowCurrent();
}

void TMediaPlayer::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    ShowCurrent();
}

void TMediaPlayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The piece may have moved on while the timer stood still, and the first tick comes only after
    // 500 ms.
    UpdateButtons();
    FTimer->start();
}

void TMediaPlayer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    FTimer->stop();
}

} // namespace pellarino

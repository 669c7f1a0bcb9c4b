// SPDX-License-Identifier: GPL-2.0-or-later
#include "MediaPlayer.h"

#include "ErrorReport.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace pellarino {

namespace {

QIcon DrawnIcon(TMediaPlayer::TButton button)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (button == TMediaPlayer::btRecord) {
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QRectF(3, 3, 10, 10));
    } else {
        p.setBrush(QColor(40, 40, 40));
        QPainterPath path;
        path.moveTo(8, 2);
        path.lineTo(14, 9);
        path.lineTo(2, 9);
        path.closeSubpath();
        p.drawPath(path);
        p.drawRect(QRectF(2, 11, 12, 2.5));
    }
    return QIcon(pixmap);
}

} // namespace

TMediaPlayer::TMediaPlayer(std::unique_ptr<ITitleMusic> music, QWidget* parent)
    : QWidget(parent), FMusic(std::move(music)), FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("MediaPlayer1"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);

    const std::array<std::pair<QStyle::StandardPixmap, QString>, btCount> looks = {{
        {QStyle::SP_MediaPlay, QStringLiteral("Wiedergabe")},
        {QStyle::SP_MediaPause, QStringLiteral("Pause")},
        {QStyle::SP_MediaStop, QStringLiteral("Stopp")},
        {QStyle::SP_MediaSkipForward, QStringLiteral("Ans Ende")},
        {QStyle::SP_MediaSkipBackward, QStringLiteral("An den Anfang")},
        {QStyle::SP_MediaSeekForward, QStringLiteral("Vorspulen")},
        {QStyle::SP_MediaSeekBackward, QStringLiteral("Zurückspulen")},
        {QStyle::SP_CustomBase, QStringLiteral("Aufnahme")},
        {QStyle::SP_CustomBase, QStringLiteral("Auswerfen")},
    }};
    for (int i = 0; i < btCount; ++i) {
        auto* b = new QToolButton(this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setIcon(looks[i].first == QStyle::SP_CustomBase ? DrawnIcon(static_cast<TButton>(i)) : style()->standardIcon(looks[i].first));
        b->setToolTip(looks[i].second);
        b->setAccessibleName(looks[i].second);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QToolButton::clicked, this, Handler([this, i] { Press(static_cast<TButton>(i)); }));
        layout->addWidget(b);
        FButtons[i] = b;
    }
    FMusic->SetFinishedHandler([this] { UpdateButtons(); });
    // While the control is in view, the buttons follow the position as the piece plays.
    connect(FTimer, &QTimer::timeout, this, &TMediaPlayer::UpdateButtons);
    FTimer->setInterval(500);
    UpdateButtons();
}

TMediaPlayer::~TMediaPlayer()
{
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

void TMediaPlayer::Press(TButton button)
{
    switch (button) {
    case btPlay:
        FMusic->Start();
        break;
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
        FMusic->Seek(FMusic->Position() - kStepSeconds);
        break;
    default:
        break;
    }
    UpdateButtons();
}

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
    UpdateButtons();
    FTimer->start();
}

void TMediaPlayer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    FTimer->stop();
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "Image.h"

#include "DecodeQueue.h"

#include <QPainter>
#include <QTimer>

namespace pellarino {

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

TImage::~TImage() = default;

void TImage::LoadFromFile(const std::string& storedPath)
{
    SetPicture(LoadPicture(storedPath));
}

void TImage::SetPicture(TPictureRef picture)
{
    FSlot.Set(std::move(picture));
    // A picture covers the whole control, so nothing needs to be painted beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, HasPicture());
    update();
}

void TImage::Clear()
{
    SetPicture(nullptr);
}

QSize TImage::Target() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qMax(1, qRound(width() * ratio)), qMax(1, qRound(height() * ratio)));
}

TDecodeQueue& TImage::Queue()
{
    if (!FQueue)
        FQueue = std::make_unique<TDecodeQueue>([this](const TDecoded& result) { Decoded(result); }, 1);
    return *FQueue;
}

void TImage::paintEvent(QPaintEvent*)
{
    if (!HasPicture() || width() <= 0 || height() <= 0)
        return;
    FSlot.Refresh(Target(), Queue());
    QPainter painter(this);
    if (const QImage* shown = FSlot.Shown())
        painter.drawImage(rect(), *shown);
    else
        painter.fillRect(rect(), palette().window());
}

void TImage::Decoded(const TDecoded& result)
{
    const auto outcome = FSlot.Decoded(result, Target());
    if (outcome == TPictureSlot::TDecodedFor::Other)
        return;
    update();
    if (outcome != TPictureSlot::TDecodedFor::Failed)
        return;
    // The control shows nothing from now on.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (FQuiet)
        QTimer::singleShot(0, this, &QWidget::hide);
    else
        TPictureSlot::ReportFailure(result.Failure);
}

bool TImage::WaitForPicture(int timeoutMs)
{
    // Drawing asks for the picture; a control not on the screen is drawn all the same.
    const auto draw = [this] {
        if (isVisible())
            repaint();
        else
            grab();
    };
    const auto drawn = [this] { return FSlot.IsCurrent(Target()); };
    if (!drawn())
        draw();
    return !FQueue ? drawn() : FQueue->WaitUntil(drawn, draw, timeoutMs);
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "Image.h"

#include "DecodeQueue.h"
#include "PictureFailure.h"
#include "WindowLook.h"

#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace pellarino {

TImage::TImage(QWidget* parent, TPictureStorePtr pictures) : QWidget(parent), FPictures(std::move(pictures))
{
    setFocusPolicy(Qt::NoFocus);
}

TImage::~TImage() = default;

void TImage::LoadFromFile(const std::string& storedPath)
{
    SetPicture(LoadPicture(FPictures, storedPath));
}

bool TImage::LoadQuietly(const std::string& storedPath)
{
    try {
        LoadFromFile(storedPath);
        return true;
    } catch (const std::exception&) {
        Clear();
        return false;
    }
}

void TImage::SetPicture(TPictureRef picture)
{
    FSlot.Set(std::move(picture));
    update();
}

void TImage::SetProportional(bool proportional)
{
    FProportional = proportional;
    update();
}

QRect TImage::Place() const
{
    const QSize natural = FProportional && HasPicture() ? FSlot.Picture()->NaturalSize() : QSize();
    if (!natural.isValid() || natural.isEmpty())
        return rect();
    const QSize fitted = natural.scaled(size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TImage::Clear()
{
    SetPicture(nullptr);
}

QSize TImage::Target() const
{
    return DevicePixels(*this, Place().size());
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
    const QRect place = Place();
    if (place != rect())
        painter.fillRect(rect(), palette().color(QPalette::Window));
    FSlot.Draw(painter, place, palette().color(QPalette::Window));
}

void TImage::Decoded(const TDecoded& result)
{
    const auto outcome = FSlot.Decoded(result, Target());
    if (outcome == TPictureSlot::TDecodedFor::Other)
        return;
    update();
    if (outcome != TPictureSlot::TDecodedFor::Failed) {
        if (HasPicture())
            emit Shown(FSlot.Picture()->NaturalSize());
        return;
    }
    if (FQuiet) {
        emit Failed(QString::fromStdString(FailureMessage(*result.Failure)));
        QTimer::singleShot(0, this, &QWidget::hide);
    } else {
        TPictureSlot::ReportFailure(*result.Failure);
    }
}

bool TImage::WaitForPicture(int timeoutMs)
{
    // Drawing asks for the picture; a control not on the screen is drawn all the same.
    // A window not yet exposed paints nothing on repaint(), so its control is grabbed.
    const auto draw = [this] {
        if (isVisible() && window()->windowHandle() && window()->windowHandle()->isExposed())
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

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

void TImage::LoadInBackground(const std::string& storedPath)
{
    Clear();
    FLoading = true;
    const int load = ++FLoads;
    // The worker's load writes loaded before the queue posts the outcome under its lock, and
    // the outcome is read here only after that: the hand-over needs no lock of its own.
    auto loaded = std::make_shared<TPictureRef>();
    Queue().CancelAhead();
    Queue().RequestChecked(
        [pictures = FPictures, stored = storedPath, path = PicturePath(storedPath), loaded] {
            return *loaded = LoadPicture(pictures, stored, path);
        },
        Target(), [this, load, loaded](const std::optional<TPictureFailure>& failure) {
            if (load != FLoads)
                return;
            FLoading = false;
            if (failure)
                return Fail(*failure);
            // Decoded at the control's size: the picture is drawn from its source at once.
            SetPicture(*loaded);
            if (const QSize pixels = (*loaded)->PixelSize(); pixels.isValid())
                emit Shown(pixels);
        });
}

void TImage::SetPicture(TPictureRef picture)
{
    if (FLoading) {
        // Replaces a load still under way.
        FLoading = false;
        ++FLoads;
    }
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
            emit Shown(FSlot.Picture()->PixelSize());
        return;
    }
    Fail(*result.Failure);
}

void TImage::Fail(const TPictureFailure& failure)
{
    if (FQuiet) {
        emit Failed(QString::fromStdString(FailureMessage(failure)));
        QTimer::singleShot(0, this, &QWidget::hide);
    } else {
        TPictureSlot::ReportFailure(failure);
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
    const auto drawn = [this] { return !FLoading && FSlot.IsCurrent(Target()); };
    if (!drawn())
        draw();
    return !FQueue ? drawn() : FQueue->WaitUntil(drawn, draw, timeoutMs);
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "Image.h"

#include "ErrorReport.h"
#include "DecodeQueue.h"
#include "Errors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QApplication>
#include <QTimer>

namespace pellarino {

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TImage::LoadFromFile(const std::string& storedPath)
{
    SetPicture(LoadPicture(storedPath));
}

void TImage::SetPicture(TPictureRef picture)
{
    FPicture = std::move(picture);
    // What it showed stays until the new picture is decoded.
    FRenderedIsCurrent = false;
    if (!FPicture)
        FRendered.reset();
    // A picture covers the whole control, so nothing needs to be painted beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, FPicture != nullptr);
    update();
}

void TImage::Clear()
{
    SetPicture(nullptr);
}

TImage::~TImage() = default;

QSize TImage::Target() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qMax(1, qRound(width() * ratio)), qMax(1, qRound(height() * ratio)));
}

bool TImage::Drawn() const
{
    return !FPicture || (FRenderedIsCurrent && FRendered->size() == Target());
}

void TImage::paintEvent(QPaintEvent*)
{
    if (!FPicture || width() <= 0 || height() <= 0)
        return;
    if (!Drawn()) {
        if (auto render = FPicture->RenderedFromSource(Target())) {
            FRendered = std::move(render);
            FRenderedIsCurrent = true;
        } else {
            if (!FQueue)
                FQueue = std::make_unique<TDecodeQueue>([this](const TDecoded& result) { Decoded(result); }, 1);
            FQueue->Request(FPicture, Target());
        }
    }
    QPainter painter(this);
    if (FRendered)
        painter.drawImage(rect(), *FRendered);
    else
        painter.fillRect(rect(), palette().window());
}

void TImage::Decoded(const TDecoded& result)
{
    if (!FPicture || FPicture->Identity() != result.Identity)
        return;
    if (!result.Failure.empty()) {
        Fail(result.Failure);
        return;
    }
    // Taken at once: the render keeps the source alive.
    if (auto render = FPicture->RenderedFromSource(Target())) {
        FRendered = std::move(render);
        FRenderedIsCurrent = true;
    }
    update();
}

void TImage::Fail(const std::string& message)
{
    // Reported once: the control drops the picture, so later repaints show nothing.
    FPicture.reset();
    FRendered.reset();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
    if (FQuiet) {
        QTimer::singleShot(0, this, &QWidget::hide);
        return;
    }
    const EError copy("EInvalidGraphic", message);
    QTimer::singleShot(0, qApp, [copy] { ShowException(copy); });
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
    if (!Drawn())
        draw();
    return !FQueue ? Drawn() : FQueue->WaitUntil([this] { return Drawn(); }, draw, timeoutMs);
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FPressed = true;
    QWidget::mousePressEvent(event);
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a double click, not a click; the game handles none.
    // (Qt's default would take it for one more press.)
    FPressed = false;
    event->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        emit Clicked(this);
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace pellarino

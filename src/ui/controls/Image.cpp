// SPDX-License-Identifier: GPL-2.0-or-later
#include "Image.h"

#include "Application.h"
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
    FRendered.reset();
    // A picture covers the whole control, so nothing needs to be painted beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, FPicture != nullptr);
    update();
}

void TImage::Clear()
{
    SetPicture(nullptr);
}

void TImage::paintEvent(QPaintEvent*)
{
    if (!FPicture || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize target(qMax(1, qRound(width() * ratio)), qMax(1, qRound(height() * ratio)));
    if (!FRendered || FRendered->size() != target) {
        try {
            FRendered = FPicture->Rendered(target);
        } catch (const std::exception& error) {
            // Reported once: the control drops the picture, so later repaints show nothing.
            FPicture.reset();
            FRendered.reset();
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            if (FQuiet) {
                QTimer::singleShot(0, this, &QWidget::hide);
                return;
            }
            const EError copy("EInvalidGraphic", error.what());
            QTimer::singleShot(0, qApp, [copy] { ShowException(copy); });
            return;
        }
    }
    QPainter painter(this);
    painter.drawImage(rect(), *FRendered);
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

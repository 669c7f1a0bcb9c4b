// SPDX-License-Identifier: GPL-2.0-or-later
#include "ProgramStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

namespace pellarino {

namespace {

// A standard icon of a style, asked of it when the icon is first drawn or measured.
class TLateIconEngine final : public QIconEngine {
public:
    TLateIconEngine(QStyle* style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
        : FStyle(style), FWhich(which), FDirection(direction) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // size is in device pixels, the icon's pixmap() takes logical ones.
        return Icon().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }

    QIconEngine* clone() const override
    {
        auto* copy = new TLateIconEngine(FStyle, FWhich, FDirection);
        copy->FIcon = FIcon;
        copy->FLoaded = FLoaded;
        return copy;
    }

private:
    const QIcon& Icon()
    {
        if (!FLoaded) {
            FLoaded = true;
            QStyleOption option;
            option.direction = FDirection;
            // The style went away with a change of the application's style: the new one's.
            QStyle* style = FStyle ? FStyle.data() : QApplication::style();
            FIcon = style->standardIcon(FWhich, &option);
        }
        return FIcon;
    }

    QPointer<QStyle> FStyle;
    QStyle::StandardPixmap FWhich;
    Qt::LayoutDirection FDirection;
    QIcon FIcon;
    bool FLoaded = false;
};

// Qt's own pictures of the dialogs' standard buttons, by the name of their files.
const char* ButtonPictureName(QStyle::StandardPixmap which)
{
    switch (which) {
    case QStyle::SP_DialogOkButton: return "ok";
    case QStyle::SP_DialogCancelButton: return "cancel";
    case QStyle::SP_DialogYesButton: return "yes";
    case QStyle::SP_DialogNoButton: return "no";
    case QStyle::SP_DialogCloseButton: return "close";
    case QStyle::SP_DialogApplyButton: return "apply";
    case QStyle::SP_DialogSaveButton: return "save";
    case QStyle::SP_DialogOpenButton: return "open";
    case QStyle::SP_DialogHelpButton: return "help";
    case QStyle::SP_DialogResetButton: return "clear";
    case QStyle::SP_DialogDiscardButton: return "delete";
    default: return nullptr;
    }
}

// Such a picture read as the PNG it is. Qt's style reads it by asking every image reader
// installed whether it knows the file before its own PNG reader, which loads each of them (the
// JPEG, TIFF, WebP and HEIF readers among them) into the game for every box: the game decodes
// no picture itself (the decoder helpers do), and maps no decoder.
QIcon ButtonIcon(const char* name)
{
    QIcon icon;
    for (const int size : {16, 32, 128}) {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-%1-%2.png")
                                .arg(QLatin1String(name))
                                .arg(size),
                            "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

TProgramStyle::TProgramStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

QIcon TProgramStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (const char* name = ButtonPictureName(which)) {
        const QIcon icon = ButtonIcon(name);
        if (!icon.isNull())
            return icon;
    }
    if (which != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardIcon(which, option, widget);
    const Qt::LayoutDirection direction = option ? option->direction : widget ? widget->layoutDirection() : QApplication::layoutDirection();
    return QIcon(new TLateIconEngine(baseStyle(), which, direction));
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the two photos of 48 megapixels (8064 x 6048, what phones store in their high-resolution
// mode) of the system test of the slow pair:
//   big_photos <folder>
// "gross-orange.heic" and "gross-gruen.heic", each one colour with a darker band across its
// middle, none of them the back's blue.
#include "PictureFixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: big_photos <folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));
    const struct {
        const char* Name;
        QColor Colour;
    } photos[] = {{"gross-orange.heic", QColor(0xFB8C00)}, {"gross-gruen.heic", QColor(0x43A047)}};
    for (const auto& photo : photos) {
        QImage image(8064, 6048, QImage::Format_RGB32);
        image.fill(photo.Colour);
        QPainter(&image).fillRect(0, 2600, 8064, 848, photo.Colour.darker(140));
        const std::string bytes = fixtures::Heif(image);
        if (bytes.empty() || !fixtures::WriteFile(dir.filePath(QString::fromLatin1(photo.Name)), bytes))
            return 1;
    }
    return 0;
}

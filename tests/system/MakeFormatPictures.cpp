// SPDX-License-Identifier: GPL-2.0-or-later
// Writes one picture of each format beyond JPEG, and some behind a JPEG's name, for the system
// test of the formats:
//   format_pictures <folder>
// Each is one plain colour, none of them the back's blue, under <folder>. Beside them, photos of
// 1280 x 960 whose thumbnail inside is plain magenta, a mark the photo does not have (a test's
// fixture: the program cannot tell it from a real thumbnail): "daumen.jpg" (EXIF) and
// "daumen.heic" (a thumbnail item) with thumbnails of 200 x 150, and "alt-daumen.jpg" with a
// stale one of other proportions (200 x 112).
#include "PictureFixtures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: format_pictures <folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));
    const auto plain = [](QRgb colour) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const struct {
        const char* Name;
        QRgb Colour;
        const char* Format; // Qt's writer, or "heic"/"avif"
    } pictures[] = {
        {"rot.png", qRgb(230, 30, 30), "png"},          {"orange.gif", qRgb(250, 150, 20), "gif"},
        {"gelb.tif", qRgb(240, 230, 30), "tiff"},       {"gruen.webp", qRgb(30, 200, 40), "webp"},
        {"lila.heic", qRgb(200, 40, 200), "heic"},      {"tuerkis.avif", qRgb(20, 210, 210), "avif"},
        {"png-als.jpg", qRgb(120, 60, 20), "png"},      {"webp-als.jpeg", qRgb(250, 190, 200), "webp"},
        {"heic-als.jpg", qRgb(20, 90, 20), "heic"},
    };
    bool ok = true;
    for (const auto& p : pictures) {
        const std::string format = p.Format;
        const std::string bytes = format == "heic"   ? fixtures::Heif(plain(p.Colour))
                                  : format == "avif" ? fixtures::Heif(plain(p.Colour), true)
                                                     : fixtures::Encoded(plain(p.Colour), p.Format);
        if (bytes.empty() || !fixtures::WriteFile(dir.filePath(QString::fromLatin1(p.Name)), bytes)) {
            std::fprintf(stderr, "cannot make %s\n", p.Name);
            ok = false;
        }
    }
    // A metafile holding a TIFF behind a record that says PNG: drawn, and the TIFF decoded, by
    // the converter.
    if (!fixtures::WriteFile(dir.filePath(QStringLiteral("tiff-in.emf")),
                             fixtures::EmfWithPicture(fixtures::Encoded(plain(qRgb(160, 120, 60)), "tiff"), 64, 48))) {
        std::fprintf(stderr, "cannot make tiff-in.emf\n");
        ok = false;
    }
    const QImage mark = plain(qRgb(255, 0, 255)).scaled(200, 150);
    const QImage stale = plain(qRgb(255, 0, 255)).scaled(200, 112);
    const QImage orange = plain(qRgb(250, 150, 20)).scaled(1280, 960);
    const QImage green = plain(qRgb(30, 200, 40)).scaled(1280, 960);
    const QImage yellow = plain(qRgb(240, 230, 30)).scaled(1280, 960);
    // And photos with no thumbnail inside, for the desktop's shared thumbnails.
    const std::pair<const char*, std::string> photos[] = {
        {"foto-a.jpg", fixtures::Jpeg(orange)},
        {"foto-b.heic", fixtures::Heif(green)},
        {"foto-c.jpg", fixtures::Jpeg(yellow)},
        {"daumen.jpg", fixtures::JpegWithThumbnail(orange, mark)},
        {"daumen.heic", fixtures::Heif(green, false, 1, &mark)},
        {"alt-daumen.jpg", fixtures::JpegWithThumbnail(yellow, stale)},
    };
    for (const auto& [name, bytes] : photos)
        if (bytes.empty() || !fixtures::WriteFile(dir.filePath(QString::fromLatin1(name)), bytes)) {
            std::fprintf(stderr, "cannot make %s\n", name);
            ok = false;
        }
    return ok ? 0 : 1;
}

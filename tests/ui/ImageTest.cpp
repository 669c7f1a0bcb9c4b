// SPDX-License-Identifier: GPL-2.0-or-later
#include "Image.h"
#include "PictureFixtures.h"
#include "UiFixtures.h"

#include <QtTest>

using namespace pellarino;

// Each test loads files by names relative to its TGameFolder, which therefore has to exist first.
// Every TImage gets a fresh store, so no picture decoded for another control can stand in for its
// own.
class ImageTest : public QObject {
    Q_OBJECT
private slots:
    void DrawsItsPictureStretchedOverItsWholeSize()
    {
        TGameFolder folder;
        TImage image(nullptr, std::make_shared<TPictureStore>());
        // Three times as wide as high, so that a picture fitted with its proportions kept would
        // leave corners bare.
        image.resize(60, 20);
        image.LoadFromFile("Bilder\\Blattteil.jpg");
        QVERIFY(image.WaitForPicture());
        const QImage shot = image.grab().toImage();
        QCOMPARE(shot.size(), QSize(60, 20));
        // The card back's blue reaches every corner: the picture is stretched, not fitted.
        for (const QPoint corner : {QPoint(1, 1), QPoint(58, 1), QPoint(1, 18), QPoint(58, 18)})
            QVERIFY2(qBlue(shot.pixel(corner)) > 120, qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        image.Clear();
        QVERIFY(!image.HasPicture());
    }

    void TransparentPartsShowTheFaceColourNeverBlack()
    {
        TGameFolder folder;
        QImage picture(16, 16, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so all of it is cleared before the upper half is
        // painted.
        picture.fill(Qt::transparent);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                picture.setPixelColor(x, y, Qt::red); // the upper half red, the lower half clear
        for (const char* format : {"png", "gif", "webp"}) {
            const QString name = QStringLiteral("halb.") + QLatin1String(format);
            QVERIFY(fixtures::WriteFile(folder.Path(name), fixtures::Encoded(picture, format)));
            TImage image(nullptr, std::make_shared<TPictureStore>());
            QPalette palette = image.palette();
            // A colour unlike black, white or a usual window grey, so that only the palette can
            // have supplied it.
            palette.setColor(QPalette::Window, QColor(0x12, 0x80, 0x34));
            image.setPalette(palette);
            image.resize(32, 32);
            image.LoadFromFile(name.toStdString());
            QVERIFY(image.WaitForPicture());
            const QImage shot = image.grab().toImage();
            // The 16 rows are stretched to 32, which puts the colour edge at row 16. Rows 4 and 28
            // lie 12 away from it, out of reach of any smoothing.
            const QColor top = shot.pixelColor(16, 4), bottom = shot.pixelColor(16, 28);
            QVERIFY2(top.red() > 240 && top.green() < 16 && top.blue() < 16, format);
            QVERIFY2(qAbs(bottom.red() - 0x12) < 4 && qAbs(bottom.green() - 0x80) < 4 && qAbs(bottom.blue() - 0x34) < 4, format);
        }
    }

    void ThePictureLoadedNextReplacesTheOneShownAtTheSameSize()
    {
        TGameFolder folder;
        TImage image(nullptr, std::make_shared<TPictureStore>());
        image.resize(40, 30);
        // Control and size stay the same, so a drawing kept by size alone would show the old
        // colour. The second red checks the return to a name already loaded.
        for (const QColor colour : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::red)}) {
            // name() gives "#ff0000"; dropping the first character makes the file "ff0000.bmp".
            const QString name = colour.name().mid(1) + QStringLiteral(".bmp");
            QVERIFY(fixtures::WriteFile(folder.Path(name), fixtures::Bmp(fixtures::Pattern(16, 16, colour))));
            image.LoadFromFile(name.toStdString());
            QVERIFY(image.WaitForPicture());
            // BMP keeps colours exactly, so they are compared without tolerance.
            QCOMPARE(QColor(image.grab().toImage().pixel(1, 1)).name(), colour.name());
        }
    }

    void AFailureWhileDrawingIsReportedOnceAndTheControlThenShowsNothing()
    {
        TGameFolder folder;
        TRecordingBoxes boxes;
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("kaputt.jpg")), fixtures::JpegWithDamagedData()));

        TImage image(nullptr, std::make_shared<TPictureStore>());
        image.resize(30, 30);
        image.LoadFromFile("kaputt.jpg"); // the header is sound
        // True even though decoding fails: it means that nothing is pending any more, not that
        // there is a picture.
        QVERIFY(image.WaitForPicture());
        image.grab();
        QCoreApplication::processEvents();
        // A second paint and round of events would bring up a second box if the failure were tried
        // or reported again.
        image.grab();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Shown.size(), 1);
        QVERIFY(boxes.Shown.first().startsWith("error: JPEG-Fehler #"));
        QVERIFY(boxes.Shown.first().endsWith('.'));
        // The failed picture is dropped, leaving the control as it is after Clear().
        QVERIFY(!image.HasPicture());
    }
};

UI_SUITE(ImageTest);
#include "ImageTest.moc"

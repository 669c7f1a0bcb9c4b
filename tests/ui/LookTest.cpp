// SPDX-License-Identifier: GPL-2.0-or-later
// How the windows look beyond the light palette at one pixel per point: a dark palette keeps every
// text and symbol the program colours itself readable, and at a scale factor of 2 (this suite runs
// again under QT_SCALE_FACTOR=2) pictures and symbols are drawn at device pixels. The program's
// style hands out one of the style's icons late and must draw it as the style does.
#include "About.h"
#include "BildList.h"
#include "CardBoard.h"
#include "ListBox.h"
#include "MediaPlayer.h"
#include "Picture.h"
#include "ProgramStyle.h"
#include "PictureFixtures.h"
#include "UiFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

#include <map>

using namespace pellarino;

namespace {

// WCAG's relative luminance and contrast ratio.
double Luminance(QColor c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of what is drawn on a widget against what lies behind it: the background is the
// commonest colour, the ink the colour farthest from it.
double DrawnContrast(const QImage& shot)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            background = colour;
        }
    double best = 1;
    for (const auto& [colour, count] : counts)
        best = std::max(best, Contrast(QColor(colour), QColor(background)));
    return best;
}

// What a widget draws inside its frame: a frame's dark and light lines are no text.
QImage Inside(QWidget* widget)
{
    const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 1;
    return widget->grab(widget->contentsRect().adjusted(frame, frame, -frame, -frame)).toImage();
}

// A dark palette as desktops set it, tooltips light.
QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    p.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7f, 0x7f, 0x7f));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7f, 0x7f, 0x7f));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7f, 0x7f, 0x7f));
    return p;
}

// The arrow a menu bar shows for the menus that do not fit, in a window too narrow for them.
void GrabMenuBarArrow(QImage& shot)
{
    QMainWindow window;
    for (const char* name : {"Datei", "Spiel", "Einstellungen", "Hilfe"})
        window.menuBar()->addMenu(QString::fromUtf8(name))->addAction(QStringLiteral("Eintrag"));
    window.resize(110, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* arrow = window.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(arrow);
    QTRY_VERIFY(arrow->isVisible());
    shot = arrow->grab().toImage();
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT
private slots:
    void TextsAndSymbolsKeepTheirContrastInADarkPalette()
    {
        const QPalette old = QApplication::palette();
        QApplication::setPalette(DarkPalette());
        const auto restore = qScopeGuard([&] { QApplication::setPalette(old); });
        TGameFolder folder;
        folder.WriteList(";Tiere\r\n;=====\r\nBilder\\Tiere\\Bild00.jpg\r\n");
        std::map<QString, double> texts, symbols;
        {
            TWindowUnderTest test(folder);
            QVERIFY(test.Show());
            texts[QStringLiteral("title")] = DrawnContrast(Inside(test.Window->sttTitle));
            // Each symbol as an enabled button shows it, on the button's colour.
            for (int b = 0; b < TMediaPlayer::btCount; ++b) {
                QToolButton* button = test.Window->MediaPlayer1->Button(static_cast<TMediaPlayer::TButton>(b));
                QImage symbol(QSize(16, 16), QImage::Format_RGB32);
                symbol.fill(button->palette().color(QPalette::Button));
                QPainter(&symbol).drawPixmap(0, 0, button->icon().pixmap(QSize(16, 16), 1.0));
                symbols[button->toolTip()] = DrawnContrast(symbol);
            }
        }
        {
            TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            editor.edtFullName->setText(QStringLiteral("Bilder\\Tiere\\Bild00.jpg"));
            texts[QStringLiteral("field, writable")] = DrawnContrast(Inside(editor.edtFullName));
            editor.lbxBilder->setCurrentRow(2); // a picture row: the field is read-only
            texts[QStringLiteral("field, read-only")] = DrawnContrast(Inside(editor.edtFullName));
        }
        {
            TfrmAbout about(nullptr);
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            for (QLabel* label : about.Panel1->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts[QStringLiteral("about: ") + label->text()] = DrawnContrast(Inside(label));
        }
        QCOMPARE(symbols.size(), std::size_t{TMediaPlayer::btCount});
        for (const auto& [what, contrast] : texts)
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2 : 1").arg(what).arg(contrast, 0, 'f', 2)));
        for (const auto& [what, contrast] : symbols)
            QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("%1: %2 : 1").arg(what).arg(contrast, 0, 'f', 2)));
    }

    void TheMenuBarsArrowIsTheStylesOwn()
    {
        // The application runs with the program's style; the arrow is grabbed once under the
        // style it wraps, which draws it at once, and once under the program's.
        QVERIFY(dynamic_cast<TProgramStyle*>(QApplication::style()));
        const auto restore = qScopeGuard([] { QApplication::setStyle(new TProgramStyle); });
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QImage own, late;
        GrabMenuBarArrow(own);
        QApplication::setStyle(new TProgramStyle);
        GrabMenuBarArrow(late);
        QVERIFY(!own.isNull() && !late.isNull());
        QCOMPARE(late, own);
        // There is an arrow on the button, not just its face.
        QSet<QRgb> colours;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                colours.insert(own.pixel(x, y));
        QVERIFY(colours.size() > 2);
    }

    void PicturesAndSymbolsAreDrawnAtDevicePixels()
    {
        const qreal ratio = qApp->devicePixelRatio();
        if (ratio < 1.5)
            QSKIP("runs under QT_SCALE_FACTOR=2 (ui.LookTestScale2)");
        TGameFolder folder;
        TWindowUnderTest test(folder);
        TfrmZoravel& w = *test.Window;
        QVERIFY(test.Show());
        w.btnNeuClick();
        w.mnuDrehen->trigger(); // every picture face up
        w.Board()->WaitForPictures();
        const QImage shot = w.Board()->grab().toImage();
        QCOMPARE(shot.devicePixelRatio(), ratio);
        // A card's face: the picture decoded and stretched to its device pixels, pixel for pixel.
        const TCardFrame& card = *w.Board()->Card(1);
        const QRect place = card.ImageRect().translated(-w.Board()->pos());
        const QRect device(QPoint(qRound(place.x() * ratio), qRound(place.y() * ratio)),
                           QSize(qRound(place.width() * ratio), qRound(place.height() * ratio)));
        const auto expected = fixtures::Rendered(*LoadPicture(std::make_shared<TPictureStore>(), w.Game().PlayList()[w.Game().Card(1).PicIndex]), device.size());
        const QImage face = shot.copy(device);
        QCOMPARE(face.size(), expected->size());
        long long difference = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) {
                const QRgb a = face.pixel(x, y), b = expected->pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        QVERIFY2(difference / (3.0 * face.width() * face.height()) < 2.0, "the face differs from the picture at device pixels");

        // The media player's symbols come at the device's pixels, not a small picture blown up.
        for (int b = 0; b < TMediaPlayer::btCount; ++b) {
            QToolButton* button = w.MediaPlayer1->Button(static_cast<TMediaPlayer::TButton>(b));
            const QPixmap symbol = button->icon().pixmap(button->iconSize(), ratio);
            QCOMPARE(symbol.size(), button->iconSize() * ratio);
        }
    }
};

UI_SUITE(LookTest);

#include "LookTest.moc"

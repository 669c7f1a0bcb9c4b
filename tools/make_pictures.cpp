// SPDX-License-Identifier: GPL-2.0-or-later
// Renders the sample game's pictures: emoji from Debian's Noto Color Emoji font (SIL Open Font
// License) on cheerful round backgrounds, the card back, and the about window's picture.
//   make_pictures <data folder> <about picture path>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cstdio>

namespace {

// Draws a set of JPEG pictures and writes a text list that names the sample ones. The table drives
// the main loop: each row is painted by Picture, written by Save and added to the list in table
// order. The card back and the about picture go through the same Save but stay out of the list. A
// failed write is remembered in one flag while the remaining pictures are still attempted, and the
// flag decides the exit code.
struct TSample {
    const char* Folder;
    const char* Name;
    const char* Emoji;
    QRgb Colour;
};

// Rows of one folder must stay together, because main starts a new list section whenever the
// folder differs from the row before.
const TSample kSamples[] = {
    {"Tiere", "Hund", "\U0001F436", 0xFFFFD54F}, {"Tiere", "Katze", "\U0001F431", 0xFF81D4FA},
    {"Tiere", "Maus", "\U0001F42D", 0xFFF48FB1}, {"Tiere", "Hase", "\U0001F430", 0xFFC5E1A5},
    {"Tiere", "Fuchs", "\U0001F98A", 0xFFB39DDB}, {"Tiere", "Bär", "\U0001F43B", 0xFFFFCC80},
    {"Tiere", "Panda", "\U0001F43C", 0xFFA5D6A7}, {"Tiere", "Koala", "\U0001F428", 0xFFFFF59D},
    {"Tiere", "Tiger", "\U0001F42F", 0xFF80DEEA}, {"Tiere", "Löwe", "\U0001F981", 0xFFEF9A9A},
    {"Tiere", "Kuh", "\U0001F42E", 0xFFAED581}, {"Tiere", "Schwein", "\U0001F437", 0xFF90CAF9},
    {"Tiere", "Frosch", "\U0001F438", 0xFFFFE082}, {"Tiere", "Affe", "\U0001F435", 0xFFCE93D8},
    {"Tiere", "Huhn", "\U0001F414", 0xFF80CBC4}, {"Tiere", "Pinguin", "\U0001F427", 0xFFFFAB91},
    {"Tiere", "Eule", "\U0001F989", 0xFFB2EBF2}, {"Tiere", "Schildkröte", "\U0001F422", 0xFFF8BBD0},
    {"Tiere", "Fisch", "\U0001F420", 0xFFDCEDC8}, {"Tiere", "Schmetterling", "\U0001F98B", 0xFFFFF9C4},
    {"Obst", "Apfel", "\U0001F34E", 0xFFC8E6C9}, {"Obst", "Banane", "\U0001F34C", 0xFFBBDEFB},
    {"Obst", "Erdbeere", "\U0001F353", 0xFFFFF176}, {"Obst", "Kirschen", "\U0001F352", 0xFFB2DFDB},
    {"Obst", "Birne", "\U0001F350", 0xFFF0F4C3}, {"Obst", "Trauben", "\U0001F347", 0xFFFFE0B2},
    {"Obst", "Melone", "\U0001F349", 0xFFE1BEE7}, {"Obst", "Ananas", "\U0001F34D", 0xFFB3E5FC},
    {"Fahrzeuge", "Auto", "\U0001F697", 0xFFFFF59D}, {"Fahrzeuge", "Bus", "\U0001F68C", 0xFFC5CAE9},
    {"Fahrzeuge", "Zug", "\U0001F682", 0xFFFFCCBC}, {"Fahrzeuge", "Flugzeug", "\u2708\uFE0F", 0xFFB3E5FC},
    {"Fahrzeuge", "Schiff", "\U0001F6A2", 0xFFFFECB3}, {"Fahrzeuge", "Rakete", "\U0001F680", 0xFFD1C4E9},
    {"Fahrzeuge", "Fahrrad", "\U0001F6B2", 0xFFC8E6C9}, {"Fahrzeuge", "Traktor", "\U0001F69C", 0xFFFFE0B2},
};

QImage Picture(const QString& emoji, QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The light centre sits up and to the left. At 256x256 it is (89.6, 76.8) with radius 230.4,
    // and pixels beyond the radius keep the darker end colour.
    QRadialGradient background(QPointF(size.width() * 0.35, size.height() * 0.3), size.width() * 0.9);
    background.setColorAt(0, colour.lighter(125));
    background.setColorAt(1, colour.darker(115));
    // A new QImage holds undefined pixels, so this fill has to cover the whole rectangle before
    // the emoji is drawn.
    p.fillRect(image.rect(), background);
    QFont font(QStringLiteral("Noto Color Emoji"));
    // Scales with the height and drops the fraction: 256 gives 158 pixels, 116 gives 71.
    font.setPixelSize(static_cast<int>(size.height() * 0.62));
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, emoji);
    return image;
}

QImage CardBack(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0x3949AB));
    gradient.setColorAt(1, QColor(0x8E24AA));
    p.fillRect(image.rect(), gradient);
    p.setPen(QPen(QColor(255, 255, 255, 90), 3));
    // Starts one height left of the image so that the slanted lines also reach the lower left
    // corner. Each pass draws both diagonals of a square, which makes the lattice.
    for (int d = -size.height(); d < size.width(); d += 24) {
        p.drawLine(d, 0, d + size.height(), size.height());
        p.drawLine(d + size.height(), 0, d, size.height());
    }
    p.setPen(QPen(QColor(0xFFD54F), 8));
    p.setBrush(Qt::NoBrush);
    // The 8 pixel pen is centred on the outline, so an inset of 10 puts the frame 6 to 14 pixels
    // from the edge.
    p.drawRoundedRect(QRectF(image.rect()).adjusted(10, 10, -10, -10), 18, 18);
    // A gold star in the middle.
    QPainterPath star;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    for (int k = 0; k < 10; ++k) {
        // Even corners are the tips and odd ones the notches: about 71.7 and 30.7 pixels from the
        // centre at width 256.
        const double r = (k % 2 == 0 ? 0.28 : 0.12) * size.width();
        // Starts at -90 degrees, which is straight up because y grows downwards, then turns 36
        // degrees per corner.
        const double a = -M_PI / 2 + k * M_PI / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        k == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(0xFF8F00), 3));
    p.setBrush(QColor(0xFFD54F));
    p.drawPath(star);
    return image;
}

// Creates missing parent folders first, since QImage::save does not. The format is fixed to JPEG,
// whatever suffix the path has.
bool Save(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "JPG", 88)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Needed before any text is drawn. It also removes Qt's own options from argc and argv, so the
    // count below sees only the program's arguments.
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pictures <data folder> <about picture>\n");
        return 2;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    bool ok = Save(CardBack(QSize(256, 256)), data + "/Bilder/Blattteil.jpg");

    // The list names the pictures in the file's own Windows form and code page.
    QByteArray list;
    QString folder;
    for (const auto& sample : kSamples) {
        const QString name = QString::fromUtf8(sample.Name);
        const QString sub = QString::fromLatin1(sample.Folder);
        // Save stands before "&& ok" so that it still runs after an earlier failure.
        ok = Save(Picture(QString::fromUtf8(sample.Emoji), QColor::fromRgb(sample.Colour), QSize(256, 256)),
                  data + "/Bilder/" + sub + "/" + name + ".jpg") && ok;
        if (sub != folder) {
            if (!folder.isEmpty())
                list += "\r\n";
            // For Tiere this writes ";Tiere" and ";=====", the underline being as long as the
            // name.
            list += ";" + sub.toLatin1() + "\r\n;" + QByteArray(sub.size(), '=') + "\r\n";
            folder = sub;
        }
        // Latin-1 stores the umlauts in one byte each; a name with characters outside it would not
        // survive the conversion.
        list += "Bilder\\" + sub.toLatin1() + "\\" + name.toLatin1() + ".jpg\r\n";
    }
    QFile file(data + "/Bilderliste.TXT");
    // The folder already exists here, because saving the card back created it. A short write
    // counts as a failure too.
    ok = file.open(QIODevice::WriteOnly) && file.write(list) == list.size() && ok;

    ok = Save(Picture(QStringLiteral("\U0001F9E9"), QColor(0xFFD54F), QSize(109, 116)), QString::fromLocal8Bit(argv[2])) && ok;
    return ok ? 0 : 1;
}

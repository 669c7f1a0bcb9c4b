// SPDX-License-Identifier: GPL-2.0-or-later
// Makes a game folder's list of many small, distinct photos for the stress test:
//   stress_photos <game folder> <count>
// writes Bilder/Stress/FotoNNNN.jpg and a Bilderliste.TXT naming them. Their colours run from
// red through yellow to green, never the card back's blue.
#include "PictureFixtures.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: stress_photos <game folder> <count>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    QDir(QString::fromStdString(folder)).mkpath(QStringLiteral("Bilder/Stress"));
    std::ofstream list(folder + "/Bilderliste.TXT", std::ios::binary);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Foto%04d.jpg", i);
        const QColor colour = QColor::fromHsv(i * 120 / count, 160 + i % 80, 200 + i % 50);
        std::ofstream(folder + "/Bilder/Stress/" + name, std::ios::binary) << fixtures::Jpeg(fixtures::Pattern(160, 120, colour));
        list << "Bilder\\Stress\\" << name << "\r\n";
    }
    return list ? 0 : 1;
}

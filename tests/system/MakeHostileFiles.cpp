// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the hostile files the system tests feed the real program:
//   hostile_files <folder>
// Pictures under <folder>/Bilder, settings files under <folder>/settings.
#include "PictureFixtures.h"
#include "SettingsFixture.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

bool Write(const QString& path, const std::string& bytes)
{
    if (fixtures::WriteFile(path, bytes))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// A bitmap header declaring width x height at 32 bits, its pixels left as a hole in the file.
std::string DeclaredBitmap(int width, int height)
{
    std::string bmp = fixtures::Bmp(fixtures::Pattern(4, 4, Qt::red));
    std::memcpy(bmp.data() + 18, &width, 4);
    std::memcpy(bmp.data() + 22, &height, 4);
    const std::uint32_t offset = static_cast<unsigned char>(bmp[10]) | static_cast<unsigned char>(bmp[11]) << 8;
    bmp.resize(offset);
    return bmp;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_files <folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("Bilder"));
    dir.mkpath(QStringLiteral("settings"));
    const auto picture = [&](const char* name) { return dir.filePath(QStringLiteral("Bilder/") + QString::fromLatin1(name)); };

    bool ok = true;
    // An 8000 x 8000 progressive JPEG whose last scan comes a thousand times more.
    ok &= Write(picture("bombe.jpg"), fixtures::ProgressiveJpeg(fixtures::Pattern(8000, 8000, QColor(0x5C6BC0)), 1000));
    ok &= Write(picture("viele.wmf"), fixtures::Wmf({}, 100000));
    ok &= Write(picture("viele.emf"), fixtures::Emf(200000));
    ok &= Write(picture("katze.wmf"), fixtures::Wmf("Katze&<x"));
    // Within every limit, yet a second or so to convert.
    ok &= Write(picture("langsam.wmf"), fixtures::Wmf({}, 19000));
    ok &= Write(picture("langsam.emf"), fixtures::Emf(19000));
    const int width = 8200, height = 8200;
    ok &= Write(picture("riesig.bmp"), DeclaredBitmap(width, height));
    ok &= ::truncate(picture("riesig.bmp").toLocal8Bit().constData(), 54 + 4LL * width * height) == 0;

    // Settings for a board of two cards; the same with 20 000 keys more; one of 5 MiB.
    const std::vector<std::pair<std::string, std::string>> small = {{"Breite", "dword:00000002"}, {"Hoehe", "dword:00000001"}};
    ok &= Write(dir.filePath(QStringLiteral("settings/klein.reg")), fixtures::SettingsFile(small));
    auto many = small;
    for (int i = 0; i < 20000; ++i)
        many.emplace_back("Schluessel" + std::to_string(i), "\"Wert " + std::to_string(i) + "\"");
    ok &= Write(dir.filePath(QStringLiteral("settings/viele.reg")), fixtures::SettingsFile(many));
    auto large = small;
    large.emplace_back("Gross", "\"" + std::string(5 * 1024 * 1024, 'x') + "\"");
    ok &= Write(dir.filePath(QStringLiteral("settings/riesig.reg")), fixtures::SettingsFile(large));
    return ok ? 0 : 1;
}

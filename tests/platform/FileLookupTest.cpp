// SPDX-License-Identifier: GPL-2.0-or-later
#include "FileLookup.h"
#include "TempDir.h"

using namespace pellarino;

// Looks up paths in a small tree of folders whose letter case differs from what is asked for,
// first with a full path, then relative to the current directory. The answer must be spelled as on
// disk, or as given when nothing matches.
TEST(FileLookup, APathIsFoundWhateverTheLetterCaseOfItsParts)
{
    TTempDir dir;
    for (const char* folder : {"Bilder/Tiere", "Bilder/Obst", "Doppelt"})
        QDir(dir.Root()).mkpath(QString::fromLatin1(folder));
    // The three dogs differ in case alone, so the test needs a file system that tells them apart.
    for (const char* file : {"Bilderliste.TXT", "Bilder/Blattteil.jpg", "Bilder/Tiere/Maus.jpg", "Bilder/Tiere/B\xC3\xA4r.jpg",
                             "Doppelt/Hund.jpg", "Doppelt/HUND.JPG", "Doppelt/hund.Jpg"})
        dir.Write(file, "x");
    const std::string root = dir.Root().toStdString() + "/";
    struct TCase {
        const char* Given;
        const char* Found;
    };
    // No file is exactly "hund.jpg"; "HUND.JPG" wins over "Hund.jpg" because "U" (0x55) sorts
    // before "u" (0x75).
    const TCase cases[] = {
        {"Bilderliste.TXT", "Bilderliste.TXT"},
        {"bilderliste.txt", "Bilderliste.TXT"},
        {"bilder/blattteil.JPG", "Bilder/Blattteil.jpg"},
        {"BILDER/tiere/maus.jpg", "Bilder/Tiere/Maus.jpg"},
        {"bilder/tiere/B\xC3\x84R.JPG", "Bilder/Tiere/B\xC3\xA4r.jpg"},
        // Several match: the exact one, else the first in byte order.
        {"Doppelt/Hund.jpg", "Doppelt/Hund.jpg"},
        {"Doppelt/hund.Jpg", "Doppelt/hund.Jpg"},
        {"Doppelt/hund.jpg", "Doppelt/HUND.JPG"},
        // Not there in any case: the path as given.
        {"bilder/tiere/Katze.jpg", "bilder/tiere/Katze.jpg"},
        {"fehlt/maus.jpg", "fehlt/maus.jpg"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindFile(root + c.Given), root + c.Found) << c.Given;

    // Relative paths resolve against the current directory, the game folder.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.Root());
    EXPECT_EQ(FindFile("bilder/tiere/maus.jpg"), "Bilder/Tiere/Maus.jpg");
    EXPECT_EQ(FindFile("bilderliste.txt"), "Bilderliste.TXT");
    // The current directory belongs to the whole process, and this one goes away with dir.
    QDir::setCurrent(old);
}

// SPDX-License-Identifier: GPL-2.0-or-later
#include "Errors.h"
#include "FileSizeLimit.h"
#include "SafeFile.h"
#include "TempDir.h"

#include <sys/stat.h>

using namespace pellarino;

TEST(SafeFile, ReadingRefusesEverythingButARegularFile)
{
    TTempDir dir;
    const std::string fifo = dir.Path("Bilderliste.TXT");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QDir(dir.Root()).mkdir(QStringLiteral("Ordner"));
    for (const std::string& path : {fifo, dir.Path("Ordner"), dir.Path("fehlt.txt"), std::string("/dev/null")}) {
        try {
            ReadFileBytes(path, "Bilderliste.TXT");
            FAIL() << path;
        } catch (const EError& error) {
            EXPECT_STREQ(error.what(), "Datei Bilderliste.TXT kann nicht geöffnet werden") << path;
        }
    }
}

TEST(SafeFile, ReplacingWritesTheBytesAndKeepsThePermissions)
{
    TTempDir dir;
    const std::string path = dir.Write("Bilderliste.TXT", "alt\r\n");
    ::chmod(path.c_str(), 0640);
    ReplaceFileSafely(path, "neu\r\n", "Bilderliste.TXT");
    EXPECT_EQ(TTempDir::Read(path), "neu\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.Root()).entryList(QDir::Files).size(), 1);
}

TEST(SafeFile, AFileThatCannotBeCreatedLeavesEverythingAsItWas)
{
    TTempDir dir;
    QDir(dir.Root()).mkdir(QStringLiteral("Bilderliste.TXT"));
    try {
        ReplaceFileSafely(dir.Path("Bilderliste.TXT"), "x", "Bilderliste.TXT");
        FAIL();
    } catch (const EError& error) {
        EXPECT_STREQ(error.what(), "Datei Bilderliste.TXT kann nicht erstellt werden");
    }
    EXPECT_THROW(ReplaceFileSafely(dir.Path("fehlt/Bilderliste.TXT"), "x", "Bilderliste.TXT"), EError);
    EXPECT_TRUE(QFileInfo(dir.Root() + "/Bilderliste.TXT").isDir());
}

TEST(SafeFile, AFullDiskKeepsTheOldFileIntact)
{
    TTempDir dir;
    const std::string old = std::string(50, 'a') + "\r\n";
    const std::string path = dir.Write("Bilderliste.TXT", old);

    std::string message;
    {
        TFileSizeLimit limit(100);
        ASSERT_TRUE(limit.Active());
        try {
            ReplaceFileSafely(path, std::string(1000, 'b'), "Bilderliste.TXT");
        } catch (const EError& error) {
            message = error.what();
        }
    }
    EXPECT_EQ(message, "Stream-Write-Fehler");
    EXPECT_EQ(TTempDir::Read(path), old);
    EXPECT_EQ(QDir(dir.Root()).entryList(QDir::Files).size(), 1) << "no temporary file is left behind";
}

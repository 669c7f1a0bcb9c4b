// SPDX-License-Identifier: GPL-2.0-or-later
#include "RegFileStore.h"
#include "SettingsFixture.h"
#include "TempDir.h"

#include <cstdlib>
#include <unistd.h>

#include <QFileInfo>

using namespace pellarino;

namespace {

// Runs the settings store against real files in temporary folders: open the key, read or write
// numbers, close it, then look at the bytes on disk. The file is judged after CloseKey, or through
// a second store, so that the values checked are those that were saved. Besides the plain round
// trip, the tests cover files the store did not write itself: foreign keys, damage, links and
// excessive size.
const std::string kKeyLine = "[HKEY_CURRENT_USER\\Software\\Arvelstad\\Pellarino]";

} // namespace

TEST(RegFileStore, TheFileLivesBelowTheUsersConfigurationFolder)
{
    // A null value means the variable was not set at all, in which case it must stay unset at the
    // end.
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/konfig");
    EXPECT_EQ(TRegFileStore::DefaultPath(), "/tmp/konfig/Arvelstad/Pellarino.reg");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TRegFileStore::DefaultPath(), std::string(std::getenv("HOME")) + "/.config/Arvelstad/Pellarino.reg");
    if (!oldXdg.isNull())
        qputenv("XDG_CONFIG_HOME", oldXdg);
}

TEST(RegFileStore, OpeningForTheFirstTimeLeavesAnEmptyKeyInTheFile)
{
    TTempDir dir;
    // Neither of the two folders exists yet.
    TRegFileStore store(dir.Path("neu/Arvelstad/Pellarino.reg"));
    ASSERT_TRUE(store.OpenKey());
    std::int32_t value = 0;
    EXPECT_EQ(store.ReadDword("IsMusik", value), TReadResult::Missing);
    store.CloseKey();
    // Asking for a value that is missing leaves no trace in the file.
    EXPECT_EQ(TTempDir::Read(store.Path()), "REGEDIT4\r\n\r\n" + kKeyLine + "\r\n\r\n");
}

TEST(RegFileStore, WrittenValuesReadBackAndOtherKeysStay)
{
    TTempDir dir;
    // "Breite" is a string here and "Fremd" has a type other than dword; neither that value nor
    // the other key may be lost when the file is rewritten.
    const std::string path = dir.Write("Pellarino.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Andere]\n\"x\"=\"y\"\n\n" + kKeyLine +
                                                            "\n\"Fremd\"=hex(b):01\n\"Breite\"=\"5\"\n");
    TRegFileStore store(path);
    ASSERT_TRUE(store.OpenKey());
    std::int32_t value = 0;
    // There but of another type, which is told apart from Missing; writing then replaces it.
    EXPECT_EQ(store.ReadDword("Breite", value), TReadResult::NotDword);
    EXPECT_TRUE(store.WriteDword("Breite", 12));
    // Negative numbers must survive the unsigned notation: -30 as 32 bits is ffffffe2.
    EXPECT_TRUE(store.WriteDword("Top", -30));
    store.CloseKey();

    const std::string written = TTempDir::Read(path);
    EXPECT_NE(written.find("\"x\"=\"y\""), std::string::npos);
    EXPECT_NE(written.find("\"Fremd\"=hex(b):01"), std::string::npos);
    EXPECT_NE(written.find("\"Breite\"=dword:0000000c"), std::string::npos);

    // A second store has only the file to go by, not what the first one held in memory.
    TRegFileStore again(path);
    ASSERT_TRUE(again.OpenKey());
    ASSERT_EQ(again.ReadDword("Top", value), TReadResult::Ok);
    EXPECT_EQ(value, -30);
    again.CloseKey();
}

TEST(RegFileStore, AFolderThatCannotBeMadeFailsQuietly)
{
    TTempDir dir;
    // A plain file in the place of a folder stops even root, which write protection would not.
    const std::string blocker = dir.Write("datei", "x");
    TRegFileStore store(blocker + "/Arvelstad/Pellarino.reg");
    EXPECT_FALSE(store.OpenKey());
    std::int32_t value = 0;
    EXPECT_EQ(store.ReadDword("IsMusik", value), TReadResult::Missing);
    EXPECT_FALSE(store.WriteDword("IsMusik", 1));
    // Closing must also be possible after OpenKey failed.
    store.CloseKey();
}

TEST(RegFileStore, ACorruptFileGivesWhatCanBeReadAndIsReplacedWhole)
{
    TTempDir dir;
    // The explicit length keeps the zero byte, at which a plain literal would end. The last value
    // is cut off in the middle of its digits.
    const std::string path = dir.Write("Pellarino.reg", std::string("\xff\xfe\0garbage\n", 12) + kKeyLine + "\n\"IsMusik\"=dword:00000000\n\"Breite\"=dword:00");
    TRegFileStore store(path);
    ASSERT_TRUE(store.OpenKey());
    // Starts at 7, so the 0 below can only come from the file.
    std::int32_t value = 7;
    EXPECT_EQ(store.ReadDword("IsMusik", value), TReadResult::Ok);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(store.WriteDword("Hoehe", 4));
    store.CloseKey();
    // Asks whether the text starts with the header, which the damaged file did not have.
    EXPECT_EQ(TTempDir::Read(path).rfind("REGEDIT4\r\n", 0), 0u);
}

TEST(RegFileStore, ASymlinkedSettingsFileStaysALink)
{
    TTempDir dir;
    QDir(dir.Root()).mkdir(QStringLiteral("dotfiles"));
    const std::string target = dir.Write("dotfiles/Pellarino.reg", fixtures::SettingsFile({{"Breite", "dword:00000007"}}));
    const std::string link = dir.Path("Pellarino.reg");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    TRegFileStore store(link);
    ASSERT_TRUE(store.OpenKey());
    std::int32_t value = 0;
    EXPECT_EQ(store.ReadDword("Breite", value), TReadResult::Ok);
    EXPECT_EQ(value, 7);
    store.WriteDword("Breite", 9);
    store.CloseKey();
    // Renaming a new file over the link itself would have turned it into a plain file.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
    EXPECT_NE(TTempDir::Read(target).find("\"Breite\"=dword:00000009"), std::string::npos);
}

TEST(RegFileStore, AFileTooLargeToBeOursGivesTheDefaultsAndIsKeptAsBak)
{
    TTempDir dir;
    // Valid values at the start, then padding beyond the limit: none of it is read.
    std::string big = fixtures::SettingsFile({{"Breite", "dword:00000007"}});
    // Each round adds 102 bytes until the file has passed 5 MiB.
    while (big.size() <= 5 * 1024 * 1024)
        big += "; " + std::string(98, 'x') + "\r\n";
    const std::string path = dir.Write("Pellarino.reg", big);
    TRegFileStore store(path);
    ASSERT_TRUE(store.OpenKey());
    std::int32_t value = 0;
    EXPECT_EQ(store.ReadDword("Breite", value), TReadResult::Missing);
    store.WriteDword("Breite", 9);
    store.CloseKey();
    EXPECT_EQ(TTempDir::Read(path + ".bak"), big);
    EXPECT_NE(TTempDir::Read(path).find("\"Breite\"=dword:00000009"), std::string::npos);
    // The new file starts afresh and takes none of the padding over.
    EXPECT_LT(TTempDir::Read(path).size(), 1000u);
}

// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows units of the platform layer, run under Wine: file names beyond ASCII, safe saving,
// the picture file, the registry, the version resource, the wake-up and the metafile converter
// with Windows' own drawing.
#include "Errors.h"
#include "FileSystem.h"
#include "DecodeTask.h"
#include "HeifDecoder.h"
#include "MetafileConverter.h"
#include "MetafileFormat.h"
#include "DecoderWire.h"
#include "PictureDecoding.h"
#include "PictureFailure.h"
#include "PictureFile.h"
#include "Picture.h"
#include "PictureStore.h"
#include "RegistryStore.h"
#include "SafeFile.h"
#include "SystemCodecs.h"
#include "TitleMusic.h"
#include "TempDir.h"
#include "VersionInfo.h"
#include "Wake.h"
#include "Wide.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <windows.h>

#include <gtest/gtest.h>

using namespace pellarino;

namespace {

// "Bär", "Öl" and "Straße": names the ANSI code page would spoil.
const std::string kUmlautName = "B\xC3\xA4r \xC3\x96l Stra\xC3\x9F" "e.txt";

// A failed ASSERT leaves only this helper; the test that called it carries on.
void SetAttributes(const std::string& path, DWORD attributes)
{
    ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), attributes)) << path;
}

// The file's last write time set back by the given seconds.
void Age(const std::string& path, long long seconds)
{
    // The right to write attributes is all that SetFileTime needs, so the content is never opened
    // for writing.
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    // The union joins the two 32-bit halves, so that the subtraction below can borrow from the
    // high one.
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    // File times count steps of 100 nanoseconds, ten million to the second: 120 seconds become
    // 1,200,000,000 steps.
    t.QuadPart -= static_cast<unsigned long long>(seconds) * 10000000ULL;
    const FILETIME old{t.LowPart, t.HighPart};
    // The two null pointers leave the creation and last access times as they are.
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &old));
    ::CloseHandle(file);
}

} // namespace

TEST(WindowsFiles, ASaveReplacesTheFileUnderItsOwnNameAndLeavesNothingElse)
{
    TTempDir dir;
    const std::string path = dir.Write(kUmlautName, "alt");
    // The CR LF has to come back byte for byte, so neither writing nor reading may translate line
    // ends.
    ReplaceFileSafely(path, "neu\r\nzweite Zeile", kUmlautName);
    EXPECT_EQ(ReadFileBytes(path, kUmlautName), "neu\r\nzweite Zeile");
    // The listing proves two things at once: no temporary file is left beside the target, and the
    // umlauts survived in the name.
    EXPECT_EQ(FolderEntries(dir.Root().toStdString()), std::vector<std::string>{kUmlautName});
    // A new file is made as well.
    const std::string fresh = dir.Path("Bilderliste.TXT");
    ReplaceFileSafely(fresh, "eins", "Bilderliste.TXT");
    EXPECT_EQ(ReadFileBytes(fresh, "Bilderliste.TXT"), "eins");
}

// The refusal must leave no trace: the error's kind and text are checked first, then the old
// content, then that the folder still holds one entry and no half-made temporary file.
TEST(WindowsFiles, AWriteProtectedFileRefusesTheSaveAndStaysAsItWas)
{
    TTempDir dir;
    const std::string path = dir.Write("Bilderliste.TXT", "alt");
    SetAttributes(path, FILE_ATTRIBUTE_READONLY);
    try {
        ReplaceFileSafely(path, "neu", "Bilderliste.TXT");
        // Without this line a save that went through would skip the catch block and its checks
        // unnoticed.
        ADD_FAILURE() << "saved over a write-protected file";
    } catch (const EError& error) {
        EXPECT_EQ(error.Kind(), "EFCreateError");
        EXPECT_STREQ(error.what(), "Datei Bilderliste.TXT kann nicht erstellt werden");
    }
    // Windows will not delete a read-only file, so the attribute is lifted before the temporary
    // folder goes out of scope.
    SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(TTempDir::Read(path), "alt");
    EXPECT_EQ(FolderEntries(dir.Root().toStdString()).size(), 1u);
}

// The three leftovers separate age from use: one is old and free, one old but open, one new and
// free. Only the open handle may keep a file, so a removal that went by age would fail on the last
// one.
TEST(WindowsFiles, AnAbandonedTemporaryFileGoesHoweverNewButOneASaveHoldsStays)
{
    TTempDir dir;
    const std::string path = dir.Write("Bilderliste.TXT", "alt");
    // RemoveStaleTempFiles is given the target's path alone and has to know its leftovers by name:
    // a dot, the target's name, ".pellarino-" and six characters.
    const std::string abandoned = dir.Write(".Bilderliste.TXT.pellarino-abc123", "halb");
    const std::string held = dir.Write(".Bilderliste.TXT.pellarino-xyz789", "halb");
    const std::string fresh = dir.Write(".Bilderliste.TXT.pellarino-new000", "halb");
    Age(abandoned, 120);
    Age(held, 120);
    // Held as a save holds its temporary file: not shared.
    const HANDLE holding = ::CreateFileW(Wide(held).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holding, INVALID_HANDLE_VALUE);
    // This has to run while the handle is open; closed earlier, the held file would be as free as
    // the abandoned one and would go too.
    RemoveStaleTempFiles(path);
    ::CloseHandle(holding);
    EXPECT_EQ(EntryTypeOf(abandoned), TEntryType::Missing);
    EXPECT_EQ(EntryTypeOf(held), TEntryType::Regular);
    EXPECT_EQ(EntryTypeOf(fresh), TEntryType::Missing) << "left by a save killed a moment ago";
}

TEST(WindowsFiles, ReadingRefusesWhatIsNoFileAndWhatIsTooLarge)
{
    TTempDir dir;
    const std::string file = dir.Write("Bilderliste.TXT", std::string(100, 'x'));
    struct TCase {
        std::string Path;
        long long Limit;
        const char* Message;
    };
    // A folder, a missing file and a device share one message, and only the size limit has its
    // own. Each message carries the display name "Liste" handed to the call, not the path.
    const TCase cases[] = {
        {dir.Root().toStdString(), -1, "Datei Liste kann nicht ge\xC3\xB6" "ffnet werden"},
        {dir.Path("fehlt.txt"), -1, "Datei Liste kann nicht ge\xC3\xB6" "ffnet werden"},
        {"NUL", -1, "Datei Liste kann nicht ge\xC3\xB6" "ffnet werden"},
        {file, 99, "Datei Liste ist zu gro\xC3\x9F"},
    };
    for (const TCase& c : cases) {
        try {
            ReadFileBytes(c.Path, "Liste", c.Limit);
            ADD_FAILURE() << c.Path << " was read";
        } catch (const EError& error) {
            EXPECT_STREQ(error.what(), c.Message) << c.Path;
        }
    }
    // The limit is inclusive: the same 100 bytes are refused at 99 and read at 100.
    EXPECT_EQ(ReadFileBytes(file, "Liste", 100).size(), 100u);
}

TEST(WindowsFiles, EntriesAreToldApartAndListedUnderTheirOwnNames)
{
    TTempDir dir;
    const std::string file = dir.Write(kUmlautName, "x");
    const std::string other = dir.Write("zwei.txt", "y");
    EXPECT_EQ(EntryTypeOf(file), TEntryType::Regular);
    EXPECT_EQ(EntryTypeOf(dir.Root().toStdString()), TEntryType::Folder);
    EXPECT_EQ(EntryTypeOf(dir.Path("fehlt")), TEntryType::Missing);
    EXPECT_TRUE(EntryExists(file));
    std::vector<std::string> names = FolderEntries(dir.Root().toStdString());
    // The order of a folder listing is not relied on. Sorted by bytes, the capital B comes before
    // the small z.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kUmlautName, "zwei.txt"}));
    unsigned long long device1 = 0, number1 = 0, device2 = 0, number2 = 0;
    ASSERT_TRUE(FileIdOf(file, device1, number1));
    ASSERT_TRUE(FileIdOf(other, device2, number2));
    // Both files lie in one folder and so on one device, which leaves the file number to tell them
    // apart.
    EXPECT_NE(number1, number2);
    EXPECT_FALSE(FileIdOf(dir.Path("fehlt"), device1, number1));
}

TEST(WindowsPictureFile, ReadingByPositionLeavesTheStreamAtTheStart)
{
    TTempDir dir;
    const std::string path = dir.Write("Foto " + kUmlautName, "0123456789");
    TPictureFile file(path, "Foto");
    unsigned char start[4];
    ASSERT_EQ(file.ReadStart(start, sizeof start), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(start), 4), "0123");
    EXPECT_EQ(file.ReadAll(), "0123456789");
    // Zero-filled and larger than the ten bytes read, so the text is terminated for the string
    // comparison below.
    char all[16] = {};
    // Had ReadStart or ReadAll moved the stream's position, fewer than ten bytes would arrive
    // here.
    EXPECT_EQ(std::fread(all, 1, sizeof all, file.Stream()), 10u);
    EXPECT_STREQ(all, "0123456789");
    EXPECT_EQ(file.Size(), 10);
    // The tolerance of two minutes also catches a wrong epoch: Windows' file times count from
    // 1601, time() from 1970.
    EXPECT_NEAR(static_cast<double>(file.Modified()), static_cast<double>(std::time(nullptr)), 120.0);
    // A second opening of the same path must give the same identity, so it has to come from the
    // file and not from the handle.
    EXPECT_EQ(file.Identity(), TPictureFile(path, "Foto").Identity());
}

TEST(WindowsPictureFile, OnlyAFileOnADiskOpens)
{
    TTempDir dir;
    // Windows opens NUL and CON as devices from whatever folder is current, so a successful open
    // does not yet prove a file. Together with the folder and the missing name they must all end
    // as Unreadable.
    for (const std::string& path : {dir.Root().toStdString(), dir.Path("fehlt.jpg"), std::string("NUL"), std::string("CON")}) {
        try {
            TPictureFile file(path, "Foto");
            ADD_FAILURE() << path << " opened";
        } catch (const EPictureFailure& failure) {
            EXPECT_EQ(failure.Failure().Kind, TFailureKind::Unreadable) << path;
        }
    }
}

TEST(WindowsPictureFile, AnAbsolutePathKeepsItsFileWhenTheFolderChanges)
{
    TTempDir dir;
    dir.Write("Bild.jpg", "x");
    // The current folder belongs to the whole process. It is set here only so that the bare name
    // "Bild.jpg" can be resolved against it.
    ASSERT_TRUE(::SetCurrentDirectoryW(Wide(dir.Root().toStdString()).c_str()));
    const std::string absolute = AbsolutePicturePath("Bild.jpg");
    // Moving away is the point of the test: a path that was still relative would now be looked for
    // in C:\. It also frees the temporary folder, since Windows does not remove a folder that is a
    // process's current one.
    ASSERT_TRUE(::SetCurrentDirectoryW(L"C:\\"));
    // The absolute path is written with forward slashes throughout, though Windows itself hands
    // out backslashes.
    EXPECT_EQ(absolute.find('\\'), std::string::npos) << absolute;
    EXPECT_EQ(TPictureFile(absolute, "Bild").Size(), 1);
}

// Works on the current user's real registry and begins by deleting the key the store writes to.
// That makes "Fehlt" truly missing and keeps values of an earlier run from passing for new ones.
// The deletion's result is ignored, as the key need not exist yet.
TEST(WindowsRegistry, DwordsAreKeptAndAnyOtherKindOfValueIsToldApart)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Arvelstad\\Pellarino");
    {
        // This store is gone before the values are read back through another one, so the reads
        // below cannot be answered from anything it remembered.
        TRegistryStore store;
        ASSERT_TRUE(store.OpenKey());
        EXPECT_TRUE(store.WriteDword("Spalten", 50));
        // A registry DWORD is unsigned: -20 is stored as 0xFFFFFFEC and must come back with its
        // sign.
        EXPECT_TRUE(store.WriteDword("Links", -20));
    }
    HKEY key = nullptr;
    // The store is only used to write DWORDs, so the two odd values go in through the Windows API.
    // The text's size of 4 bytes is one UTF-16 letter and its terminator.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Arvelstad\\Pellarino", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    ::RegSetValueExW(key, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
    // Typed as a DWORD but eight bytes long. Its first four bytes would read as 1, so a reader
    // that looked at the type alone would return a plausible wrong number instead of TooLong.
    const unsigned char eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    ::RegSetValueExW(key, L"Lang", 0, REG_DWORD, eight, sizeof eight);
    ::RegCloseKey(key);

    TRegistryStore store;
    ASSERT_TRUE(store.OpenKey());
    struct TCase {
        const char* Name;
        TReadResult Result;
        std::int32_t Value;
    };
    const TCase cases[] = {
        {"Spalten", TReadResult::Ok, 50}, {"Links", TReadResult::Ok, -20}, {"Text", TReadResult::NotDword, 0},
        {"Lang", TReadResult::TooLong, 0}, {"Fehlt", TReadResult::Missing, 0},
    };
    for (const TCase& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(store.ReadDword(c.Name, value), c.Result) << c.Name;
        // The value is compared only after Ok; for the other results nothing is promised about
        // what the variable holds.
        if (c.Result == TReadResult::Ok) {
            EXPECT_EQ(value, c.Value) << c.Name;
        }
    }
}

TEST(WindowsVersion, TheVersionComesFromTheProgramsOwnResource)
{
    int major = 0, minor = 0, release = 0, build = 0;
    // The test program is read as its own sample, and the numbers expected from it are the build's
    // version macros.
    ASSERT_TRUE(ReadVersionNumbers(ProgramFolder() + "/windows_tests.exe", major, minor, release, build));
    EXPECT_EQ((std::vector<int>{major, minor, release, build}),
              (std::vector<int>{PELLARINO_VERSION_MAJOR, PELLARINO_VERSION_MINOR, PELLARINO_VERSION_PATCH, PELLARINO_VERSION_TWEAK}));
    TTempDir dir;
    // The file begins with the "MZ" of a Windows program but has nothing valid behind it. It must
    // give false just as the missing file does, not an exception.
    EXPECT_FALSE(ReadVersionNumbers(dir.Write("kein.exe", "MZ kein Programm"), major, minor, release, build));
    EXPECT_FALSE(ReadVersionNumbers(dir.Path("fehlt.exe"), major, minor, release, build));
}

TEST(WindowsWake, AWakeFromAnotherThreadRunsInTheEventLoop)
{
    QEventLoop loop;
    int woken = 0;
    std::thread::id wokenOn;
    TWake wake([&] {
        ++woken;
        wokenOn = std::this_thread::get_id();
        loop.quit();
    });
    // The thread has ended before the loop starts, so the wake must be kept until the loop runs. A
    // callback called directly on that thread would be given away by wokenOn.
    std::thread([&wake] { wake.Wake(); }).join();
    // If no wake arrives, the loop ends after ten seconds and the test fails on the count instead
    // of hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(wokenOn, std::this_thread::get_id());
}

// A plain picture of one colour in the format of Qt's writer (PNG is Qt's own; TIFF and WebP are
// the plugins the package carries).
std::string PlainPicture(const char* format, QRgb colour, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // WebP loses detail at lower qualities, which could shift the plain colour that the tests look
    // for.
    if (std::string(format) == "webp")
        writer.setQuality(100);
    // An empty string tells the caller that the format could not be written, for instance because
    // its plugin is not there.
    return writer.write(image) ? bytes.toStdString() : std::string();
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers have
// to check for that before they use the bytes.
std::string ReadWhole(const char* path)
{
    // Binary mode matters on Windows: text mode would turn CR LF into LF and could stop at a byte
    // 0x1A inside the picture.
    std::FILE* file = std::fopen(path, "rb");
    std::string bytes;
    if (!file)
        return bytes;
    char buffer[4096];
    // Only the n bytes just read are appended, as the last block is usually shorter than the
    // buffer.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// Each channel may be off by up to 11, which leaves room for lossy coding and colour conversion:
// 230 matches 219 to 241.
bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 && std::abs(qBlue(a) - qBlue(b)) < 12;
}

// A plain turquoise AVIF of 16 x 12 (as ImageMagick writes it with libheif and libaom): nothing
// here encodes AVIF.
const char kTurquoiseAvif[] =
    "\x00\x00\x00\x1c\x66\x74\x79\x70\x61\x76\x69\x66\x00\x00\x00\x00\x61\x76\x69\x66\x6d\x69\x66\x31"
    "\x6d\x69\x61\x66\x00\x00\x00\xea\x6d\x65\x74\x61\x00\x00\x00\x00\x00\x00\x00\x21\x68\x64\x6c\x72"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x70\x69\x63\x74\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x0e\x70\x69\x74\x6d\x00\x00\x00\x00\x00\x01\x00\x00\x00\x22\x69\x6c\x6f\x63\x00"
    "\x00\x00\x00\x44\x40\x00\x01\x00\x01\x00\x00\x00\x00\x01\x0e\x00\x01\x00\x00\x00\x00\x00\x00\x00"
    "\x1d\x00\x00\x00\x23\x69\x69\x6e\x66\x00\x00\x00\x00\x00\x01\x00\x00\x00\x15\x69\x6e\x66\x65\x02"
    "\x00\x00\x00\x00\x01\x00\x00\x61\x76\x30\x31\x00\x00\x00\x00\x6a\x69\x70\x72\x70\x00\x00\x00\x4b"
    "\x69\x70\x63\x6f\x00\x00\x00\x13\x63\x6f\x6c\x72\x6e\x63\x6c\x78\x00\x02\x00\x02\x00\x06\x80\x00"
    "\x00\x00\x0c\x61\x76\x31\x43\x81\x00\x0c\x00\x00\x00\x00\x14\x69\x73\x70\x65\x00\x00\x00\x00\x00"
    "\x00\x00\x10\x00\x00\x00\x0c\x00\x00\x00\x10\x70\x69\x78\x69\x00\x00\x00\x00\x03\x08\x08\x08\x00"
    "\x00\x00\x17\x69\x70\x6d\x61\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x04\x81\x82\x03\x84\x00\x00"
    "\x00\x25\x6d\x64\x61\x74\x12\x00\x0a\x06\x18\x0c\xfe\xd8\x10\x80\x32\x11\x18\x00\x0a\x28\xa2\x84"
    "\x00\x00\xa9\x8c\xd7\xc1\xa3\x83\xfe\xaf\xd0";

TEST(WindowsLibraries, TiffWebPAndAvifPicturesShowThroughTheDecoderHelperAndTheLibrariesThePackageCarries)
{
    EXPECT_TRUE(HeifAvailable());
    TTempDir dir;
    const auto store = std::make_shared<TPictureStore>();
    const struct {
        const char* Name;
        const char* Format;
        QRgb Colour;
    } cases[] = {{"Scan.tif", "tiff", qRgb(240, 230, 30)},
                 {"Foto.webp", "webp", qRgb(30, 200, 40)},
                 {"Foto.avif", "avif", qRgb(20, 210, 210)}};
    for (const auto& c : cases) {
        // The length is given explicitly because the data starts with zero bytes, where a C string
        // would already end. One is taken off for the terminator that the literal adds.
        const std::string bytes = std::string(c.Format) == "avif" ? std::string(kTurquoiseAvif, sizeof kTurquoiseAvif - 1)
                                                                  : PlainPicture(c.Format, c.Colour);
        ASSERT_FALSE(bytes.empty()) << c.Format << " written";
        std::shared_ptr<const QImage> source;
        try {
            source = LoadPicture(store, dir.Write(c.Name, bytes))->DecodeSource(QSize(32, 24));
        } catch (const EPictureFailure& failure) {
            ADD_FAILURE() << c.Name << ": " << failure.what() << " / " << failure.Failure().Text;
            // A failure is noted and the loop goes on, so one missing library does not hide the
            // results for the other formats.
            continue;
        }
        ASSERT_TRUE(source) << c.Name;
        // The decoded size is not fixed here, so the centre is worked out from the picture itself.
        EXPECT_TRUE(Near(source->pixel(source->width() / 2, source->height() / 2), c.Colour)) << c.Name;
    }
}

TEST(WindowsLibraries, AHeicPhotoWithoutWindowsOwnCodecsNamesThePhotoAndWhatWindowsLacks)
{
    // Wine's imaging component has no HEIF decoder, as a Windows without the extensions.
    TTempDir dir;
    // The explicit length of 24 keeps the embedded zeros. It equals the box size 0x18 at the
    // start, so the header is whole and names the brand heic, while the 60 zero bytes behind it
    // hold no picture.
    const std::string path = dir.Write("Urlaub.heic", std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + std::string(60, '\0'));
    try {
        LoadPicture(std::make_shared<TPictureStore>(), path)->DecodeSource(QSize(8, 8));
        ADD_FAILURE() << "drawn";
    } catch (const EPictureFailure& failure) {
        // The missing codec has to be reported ahead of damage, although these bytes could not be
        // decoded anyway. The expectation depends on a system without the codecs.
        EXPECT_EQ(failure.Failure().Kind, TFailureKind::LibraryMissing);
        EXPECT_EQ(std::string(failure.what()),
                  "Das Bild \xE2\x80\x9E" + path + "\xE2\x80\x9C (HEIC-Foto) kann nicht gezeigt werden: Windows fehlen daf\xC3\xBCr die "
                  "\xE2\x80\x9EHEIF-Bilderweiterungen\xE2\x80\x9C und die \xE2\x80\x9EHEVC-Videoerweiterungen\xE2\x80\x9C aus dem Microsoft Store");
    }
}

// The helper as the pool meets it when it is missing or is some other program (which reads no
// task and ends): the picture fails with a message naming it, and once the helper is right
// again the next picture shows.
TEST(WindowsDecoderHelper, AMissingOrWrongHelperFailsThePictureAndTheNextOneShows)
{
    TTempDir dir;
    const std::string path = dir.Write("rot.png", PlainPicture("png", qRgb(230, 30, 30)));
    const struct {
        const char* Helper;
        TFailureKind Kind;
        const char* Message;
    } cases[] = {
        {"fehlt.exe", TFailureKind::LibraryMissing, "(PNG-Grafik) kann nicht gezeigt werden: das Programm pellarino-decoder fehlt"},
        {"pellarino-metafile.exe", TFailureKind::Damaged, "(PNG-Grafik) ist besch\xC3\xA4" "digt"},
    };
    for (const auto& c : cases) {
        // The helper's path is one setting for the whole process, not for a single picture, so the
        // wrong one stays in force until it is set again.
        SetDecoderHelperPath(ProgramFolder() + "/" + c.Helper);
        try {
            // A new store for each attempt keeps an earlier decoding from standing in for the
            // helper.
            LoadPicture(std::make_shared<TPictureStore>(), path)->DecodeSource(QSize(8, 8));
            ADD_FAILURE() << c.Helper << ": drawn";
        } catch (const EPictureFailure& failure) {
            EXPECT_EQ(failure.Failure().Kind, c.Kind) << c.Helper;
            // Only the part from the quoted path onwards is compared, so the search ignores what
            // the message says before it.
            EXPECT_NE(std::string(failure.what()).find("\xE2\x80\x9E" + path + "\xE2\x80\x9C " + c.Message), std::string::npos)
                << failure.what();
        }
        // Set right again inside the loop: this is the recovery being tested, and it also leaves a
        // working helper for the tests that follow.
        SetDecoderHelperPath(ProgramFolder() + "/pellarino-decoder.exe");
        const auto shown = LoadPicture(std::make_shared<TPictureStore>(), path)->DecodeSource(QSize(8, 8));
        ASSERT_TRUE(shown) << c.Helper;
        EXPECT_TRUE(Near(shown->pixel(0, 0), qRgb(230, 30, 30))) << c.Helper;
    }
}

// The imaging component's path, which HEIC photos take, with the formats Wine's component reads.
TEST(WindowsImagingComponent, DecodesScaledToWhatTheGameKeepsAndFailsCleanlyOnDamage)
{
    TTempDir dir;
    // The JPEG comes from a file rather than from PlainPicture, so its size is not known here and
    // its table entry leaves it empty.
    const std::string jpeg = ReadWhole(PELLARINO_PROGRAM_ICON);
    ASSERT_FALSE(jpeg.empty());
    const struct {
        const char* Name;
        std::string Bytes;
        TPictureKind Kind;
        QSize Whole;      // as the file declares; empty: as the game's own decoder reads it
        QRgb Colour;      // at the centre; 0: not looked at
    } cases[] = {
        {"rot.png", PlainPicture("png", qRgb(230, 30, 30), QSize(640, 480)), TPictureKind::Png, QSize(640, 480), qRgb(230, 30, 30)},
        {"gelb.tif", PlainPicture("tiff", qRgb(240, 230, 30), QSize(64, 48)), TPictureKind::Tiff, QSize(64, 48), qRgb(240, 230, 30)},
        {"Symbol.jpg", jpeg, TPictureKind::Jpeg, QSize(), 0},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.Name, c.Bytes);
        TPictureFile file(path, c.Name);
        TDecodeTask task;
        task.Kind = c.Kind;
        // 40 x 30 has the same 4:3 shape as both plain pictures, which are larger than it, so each
        // of them has to be scaled or kept whole to cover it.
        task.Target = QSize(40, 30);
        const TDecodeAnswer answer = DecodeWithSystemCodecs(file.Fd(), file.Size(), task, nullptr);
        ASSERT_FALSE(answer.Failure) << c.Name << ": " << FailureMessage(*answer.Failure);
        QSize whole = c.Whole;
        if (whole.isEmpty())
            whole = RunDecodeTask(file.Fd(), file.Size(), task, nullptr).Whole;
        EXPECT_EQ(answer.Whole, whole) << c.Name;
        // Never larger than the game keeps, and covering the card.
        EXPECT_EQ(answer.Image.size(), KeptSize(whole, task)) << c.Name;
        // The kept size may exceed the target, so the card's measures are only a lower bound.
        EXPECT_GE(answer.Image.width(), 40) << c.Name;
        EXPECT_GE(answer.Image.height(), 30) << c.Name;
        // qRgb sets the alpha to 255, so no real colour in the table is 0 and the value is free to
        // mark "not looked at".
        if (c.Colour) {
            EXPECT_TRUE(Near(answer.Image.pixel(answer.Image.width() / 2, answer.Image.height() / 2), c.Colour)) << c.Name;
        }
    }
    // Damaged: the typed failure, never a crash.
    const std::string png = PlainPicture("png", qRgb(1, 2, 3));
    const struct {
        const char* Name;
        std::string Bytes;
    } damaged[] = {{"halb.png", png.substr(0, png.size() / 2)}, {"muell.png", std::string(200, '\x5a')}};
    // Two different kinds of damage: the first begins as a proper PNG and breaks off halfway, the
    // second lacks even the signature. Both are handed over as PNG all the same.
    for (const auto& d : damaged) {
        TPictureFile file(dir.Write(d.Name, d.Bytes), d.Name);
        TDecodeTask task;
        task.Kind = TPictureKind::Png;
        task.Target = QSize(40, 30);
        const TDecodeAnswer answer = DecodeWithSystemCodecs(file.Fd(), file.Size(), task, nullptr);
        ASSERT_TRUE(answer.Failure) << d.Name;
        // The exact kind is left open, since the two need not fail alike. Cancelled alone would be
        // wrong, as nobody called the decoding off.
        EXPECT_NE(answer.Failure->Kind, TFailureKind::Cancelled) << d.Name;
    }
}

TEST(WindowsLibraries, TheAboutBoxsPictureIsDecodedByTheGamesOwnDecoders)
{
    // A JPEG stored inside the program: the zip carries no JPEG reader for Qt, so only the game's
    // decoders show it.
    const std::string bytes = ReadWhole(PELLARINO_PROGRAM_ICON);
    ASSERT_FALSE(bytes.empty());
    // There is no file behind this picture, so its kind and name have to be passed along with the
    // bytes.
    const auto picture = PictureFromBytes(std::make_shared<TPictureStore>(), bytes, TPictureKind::Jpeg, "ProgramIcon.jpg");
    const auto source = picture->DecodeSource(QSize(73, 73));
    ASSERT_TRUE(source);
    // The decoder may keep more than was asked for, so 73 is the least and not the exact size.
    EXPECT_GE(source->width(), 73);
    EXPECT_GE(source->height(), 73);
}

TEST(WindowsLibraries, TheTitleMusicOpensThroughTheMixerBesideTheProgram)
{
    // SDL2_mixer's DLL exports only its own functions; SDL's come from SDL2.dll beside it.
    const auto music = OpenTitleMusic(PELLARINO_SAMPLE_MUSIC);
    // Opening alone must not start the music. Start takes it from Stopped to Playing, and after
    // Close the object can still be asked for its state.
    EXPECT_EQ(music->State(), TMusicState::Stopped);
    EXPECT_GT(music->Length(), 5.0);
    music->Start();
    EXPECT_EQ(music->State(), TMusicState::Playing);
    music->Close();
    EXPECT_EQ(music->State(), TMusicState::NotOpen);
}

namespace {

// An EMF of 2 × 1 cm: a red rectangle over its left half, made by Windows itself.
std::string RedLeftHalfEmf()
{
    const RECT frame{0, 0, 2000, 1000}; // hundredths of a millimetre
    const HDC dc = ::CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    // Turns the frame's 2000 hundredths of a millimetre into pixels; HORZSIZE is in whole
    // millimetres, hence the 100. A screen of 1920 pixels over 508 mm gives 1920 * 2000 / 50800 =
    // 75. Multiplying first keeps the integer division from losing the fraction too early.
    const int w = ::GetDeviceCaps(dc, HORZRES) * 2000 / (::GetDeviceCaps(dc, HORZSIZE) * 100);
    const int h = ::GetDeviceCaps(dc, VERTRES) * 1000 / (::GetDeviceCaps(dc, VERTSIZE) * 100);
    const HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    // FillRect leaves out the right and bottom edges: with w = 75, columns 0 to 36 turn red.
    const RECT left{0, 0, w / 2, h};
    ::FillRect(dc, &left, red);
    ::DeleteObject(red);
    // Closing ends the recording and the device context with it; from here on only the metafile
    // handle is valid, and it must be deleted separately.
    const HENHMETAFILE emf = ::CloseEnhMetaFile(dc);
    // Called without a buffer, the function only returns the size needed; the second call fills
    // the string.
    std::string bytes(::GetEnhMetaFileBits(emf, 0, nullptr), '\0');
    ::GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
    ::DeleteEnhMetaFile(emf);
    return bytes;
}

} // namespace

TEST(WindowsMetafile, WindowsDrawsTheMetafileInTheConverter)
{
    const std::string emf = RedLeftHalfEmf();
    ASSERT_TRUE(IsMetafileHeader(emf, true));
    std::string answer;
    ASSERT_EQ(ConvertEmf(emf, 200, 100, 20000, answer), TConvertResult::Ok);
    // The decoder helpers' answer, pixels behind it, read as the game reads it.
    const auto drawn = wire::ReadAnswerWithPixels(answer);
    ASSERT_TRUE(drawn);
    ASSERT_FALSE(drawn->Failure);
    ASSERT_EQ(drawn->Image.size(), QSize(200, 100));
    // The colours meet near x = 100. Both samples lie 60 pixels from there, so the rounding of the
    // half width cannot reach them. White is what shows where the metafile draws nothing.
    EXPECT_EQ(drawn->Image.pixelColor(40, 50), QColor(Qt::red));
    EXPECT_EQ(drawn->Image.pixelColor(160, 50), QColor(Qt::white));
}

TEST(WindowsMetafile, WhatIsNoMetafileOrHasNoConverterFailsAsSuch)
{
    // Filled beforehand, so that finding it empty proves the failed call cleared it.
    std::string answer = "alt";
    EXPECT_EQ(ConvertEmf("kein Metafile", 40, 30, 20000, answer), TConvertResult::Failed);
    EXPECT_TRUE(answer.empty());
    EXPECT_EQ(ConvertWmf(std::string(64, '\0'), 40, 30, 20000, answer), TConvertResult::Failed);
    // The converter's path is shared by the whole process, so it is remembered here and put back
    // for the tests that follow.
    const std::string converter = MetafileConverterPath();
    SetMetafileConverterPath(ProgramFolder() + "/fehlt.exe");
    // A proper metafile this time, which leaves the missing converter as the only reason to fail
    // and keeps NoConverter apart from Failed.
    EXPECT_EQ(ConvertEmf(RedLeftHalfEmf(), 40, 30, 20000, answer), TConvertResult::NoConverter);
    SetMetafileConverterPath(converter);
}

TEST(WindowsMetafile, AConversionNoLongerWantedEndsAtOnce)
{
    // Set before the call starts: the metafile is a good one, so Cancelled instead of Ok shows
    // that the flag was heeded.
    const std::atomic<bool> cancel{true};
    std::string answer;
    EXPECT_EQ(ConvertEmf(RedLeftHalfEmf(), 40, 30, 20000, answer, &cancel), TConvertResult::Cancelled);
}

int main(int argc, char** argv)
{
    // Needed before the tests run: the wake test runs an event loop, and Qt finds the plugins that
    // write TIFF and WebP through the application's library paths.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: GPL-2.0-or-later
#include "Errors.h"
#include "JpegDecoder.h"
#include "Limits.h"
#include "MetafileConverter.h"
#include "MetafileFormat.h"
#include "Picture.h"
#include "PictureFixtures.h"
#include "TempDir.h"

#include <jpeglib.h>
#include <jerror.h>

#include <array>
#include <chrono>
#include <functional>
#include <cstdint>
#include <cstring>
#include <vector>
#include <QPainter>

#include <unistd.h>
#include <sys/stat.h>
#include <utime.h>

using namespace pellarino;

namespace {

// Runs the action and returns the text of the EError it throws, or a marker that matches none of
// the expected messages. Exceptions of other types pass through and fail the test.
std::string FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EError& error) {
        return error.what();
    }
    return "(no failure)";
}

// GoogleTest builds a new fixture object for each test, so each starts with an empty store and a
// decoded picture cannot leak from one test into the next. Within a test, all calls of Load share
// that store.
class PictureTest : public TInTempDirTest {
protected:
    TPictureRef Load(std::string_view name) { return LoadPicture(Store, name); }
    const TPictureStorePtr Store = std::make_shared<TPictureStore>();
};

} // namespace

// The extensions come in mixed case on purpose: the lookup must not depend on it. The target of 40
// x 30 is larger than the 32 x 24 source, so each picture is also stretched.
TEST_F(PictureTest, EachKnownExtensionLoadsAndDraws)
{
    const QImage image = fixtures::Pattern(32, 24, QColor(0xEF5350));
    const std::pair<std::string, std::string> cases[] = {
        {"a.jpg", fixtures::Jpeg(image)}, {"b.JPG", fixtures::Jpeg(image)}, {"c.Jpeg", fixtures::Jpeg(image)},
        {"d.bmp", fixtures::Bmp(image)},  {"e.ico", fixtures::Ico(image)},  {"f.emf", fixtures::Emf()},
        {"g.wmf", fixtures::Wmf()},
        {"j.png", fixtures::Encoded(image, "png")}, {"k.GIF", fixtures::Encoded(image, "gif")},
        {"l.tif", fixtures::Encoded(image, "tiff")}, {"m.Tiff", fixtures::Encoded(image, "tiff")},
        {"n.webp", fixtures::Encoded(image, "webp")}, {"o.HEIC", fixtures::Heif(image)},
        {"p.heif", fixtures::Heif(image)}, {"q.avif", fixtures::Heif(image, true)},
        // libwmf copies text as it is; text that looks like markup must not spoil its SVG.
        {"h.wmf", fixtures::Wmf("Katze&<x")},
        {"i.wmf", fixtures::Wmf("B\xE4r & <b>Hund</b> &amp;")},
    };
    for (const auto& [name, bytes] : cases) {
        Dir.Write(name, bytes);
        try {
            const auto picture = Load(name);
            const auto rendered = fixtures::Rendered(*picture, QSize(40, 30));
            ASSERT_TRUE(rendered) << name;
            EXPECT_EQ(rendered->size(), QSize(40, 30)) << name;
            // Metafiles carry a drawing of their own instead of the pattern, so just their size is
            // checked.
            if (name.find("wmf") == std::string::npos && name.find("emf") == std::string::npos) {
                const QColor corner = rendered->pixelColor(1, 1);
                // The tolerance of 24 per channel leaves room for the lossy formats and for
                // scaling; red, for instance, may be anything from 215 up.
                EXPECT_NEAR(corner.red(), 0xEF, 24) << name;
                EXPECT_NEAR(corner.green(), 0x53, 24) << name;
                EXPECT_NEAR(corner.blue(), 0x50, 24) << name;
            }
        } catch (const EError& error) {
            ADD_FAILURE() << name << ": " << error.what();
        }
    }
}

TEST_F(PictureTest, PathsInTheListFilesWindowsFormOpenHere)
{
    QDir(Dir.Root()).mkpath(QStringLiteral("Bilder/Tiere"));
    Dir.Write("Bilder/Tiere/Bär.jpg", fixtures::Jpeg(fixtures::Pattern(8, 8, Qt::red)));
    // The byte E4 is "ä" in the Windows code page, while the file on disk has a UTF-8 name. Both
    // the separators and the encoding have to be converted for this to open.
    EXPECT_NO_THROW(Load("Bilder\\Tiere\\B\xE4r.jpg"));
    // The drive prefix is dropped, and a name that is already UTF-8 must not be converted a second
    // time.
    EXPECT_NO_THROW(Load("C:Bilder\\Tiere\\Bär.jpg"));
}

TEST_F(PictureTest, FilesThatCannotBeOpenedFailPromptly)
{
    QDir(Dir.Root()).mkdir(QStringLiteral("ordner.jpg"));
    // Opening a FIFO for reading blocks until somebody writes to it. Nobody does here, so a plain
    // blocking open would hang the test; this is what the time check below is for.
    ASSERT_EQ(::mkfifo(Dir.Path("x.jpg").c_str(), 0600), 0);
    for (const char* name : {"fehlt.jpg", "ordner.jpg", "x.jpg", "fehlt.bmp", "fehlt.emf"}) {
        const auto start = std::chrono::steady_clock::now();
        // The failure comes from Load itself, before anything is drawn, and a folder or FIFO gives
        // the same message as a missing file.
        EXPECT_EQ(FailureOf([&] { Load(name); }), std::string("Datei ") + name + " kann nicht geöffnet werden");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << name;
    }
}

TEST_F(PictureTest, UnknownExtensionsAreNamed)
{
    // None of these files exists, so the extension must be judged before the file is opened. It is
    // taken from the last path component: the dot in the folder "x.y" does not count, which leaves
    // the bare "." for "ohne". The message keeps the spelling, as in ".SVG".
    const std::pair<const char*, const char*> cases[] = {
        {"x.xcf", "Unbekannte Bilddateierweiterung (.xcf)"},
        {"ohne", "Unbekannte Bilddateierweiterung (.)"},
        {"Bilder\\x.y\\ohne", "Unbekannte Bilddateierweiterung (.)"},
        {"x.SVG", "Unbekannte Bilddateierweiterung (.SVG)"},
    };
    for (const auto& [name, message] : cases)
        EXPECT_EQ(FailureOf([&] { Load(name); }), message) << name;
}

TEST_F(PictureTest, BrokenJpegHeadersFailWhenReadWithLibjpegsCode)
{
    // Loading parses nothing; the decoder helper reads the header first when the picture is drawn.
    Dir.Write("text.jpg", "Das ist kein Bild.\r\n");
    // An empty file still goes to the JPEG decoder because of its name, and gives another code
    // than text does.
    Dir.Write("leer.jpg", "");
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load("text.jpg"), QSize(20, 20)); }), "JPEG-Fehler #53");
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load("leer.jpg"), QSize(20, 20)); }), "JPEG-Fehler #42");
}

TEST_F(PictureTest, DamagedJpegDataLoadsAndFailsOnlyWhenDrawn)
{
    // The header is intact, so there is nothing to object to until the picture data is decoded.
    Dir.Write("kaputt.jpg", fixtures::JpegWithDamagedData());
    TPictureRef picture;
    ASSERT_NO_THROW(picture = Load("kaputt.jpg"));
    // The code is taken from jerror.h, so the expected text follows the numbering of the libjpeg
    // this test is built with.
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*picture, QSize(10, 10)); }), "JPEG-Fehler #" + std::to_string(JERR_NO_HUFF_TABLE));
}

namespace {

// A CMYK JPEG as Photoshop writes it (with its Adobe marker, the inks stored inverted): each
// pixel of the rows given as four bytes C, M, Y, K.
std::string CmykJpeg(int width, int height, const std::function<std::array<JSAMPLE, 4>(int x)>& pixel)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // This must be set before jpeg_create_compress, which already reports through it. The standard
    // handler ends the process on an error, so a failed encode here ends the whole test program.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the memory and enlarges it as needed; it
    // then belongs to the caller.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on in_color_space, so that has to be set first. For CMYK input they keep
    // the four channels as they are and turn on the Adobe marker.
    jpeg_set_defaults(&info);
    // After the defaults, which would otherwise put the quality back to their own value.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row serves for the whole picture, since pixel depends on x alone.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
    for (int x = 0; x < width; ++x)
        std::copy_n(pixel(x).begin(), 4, row.begin() + 4 * x);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and size are final only after jpeg_finish_compress, and the bytes must be copied
    // before the buffer is freed below.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress leaves the memory of jpeg_mem_dest alone, so it is released here.
    std::free(buffer);
    return bytes;
}

} // namespace

TEST_F(PictureTest, ACmykJpegShowsItsColours)
{
    // Inverted inks: red is no cyan (255), full magenta and yellow (0), no black (255).
    Dir.Write("druck.jpg", CmykJpeg(64, 16, [](int x) {
        // The right half is blue: full cyan and magenta (0), no yellow and no black (255). If the
        // inversion were missed, the 255 for black would be read as full ink and both halves would
        // come out dark.
        return x < 32 ? std::array<JSAMPLE, 4>{255, 0, 0, 255} : std::array<JSAMPLE, 4>{0, 0, 255, 255};
    }));
    const auto image = fixtures::Rendered(*Load("druck.jpg"), QSize(64, 16));
    ASSERT_NE(image, nullptr);
    // Both samples lie well inside their halves, which meet at x = 32, so the blur of the JPEG
    // blocks at the border does not reach them.
    const struct {
        int X;
        QColor Colour;
    } samples[] = {{8, Qt::red}, {56, Qt::blue}};
    for (const auto& sample : samples) {
        const QColor seen = image->pixelColor(sample.X, 8);
        // The three differences are added up, so 24 is the allowance for the whole colour here and
        // not for each channel.
        EXPECT_LE(std::abs(seen.red() - sample.Colour.red()) + std::abs(seen.green() - sample.Colour.green()) +
                      std::abs(seen.blue() - sample.Colour.blue()),
                  24)
            << sample.X << ": " << seen.name().toStdString();
    }
}

namespace {

// A photo's worth of detail, so most of its JPEG is picture data: seeded noise.
QImage Noise(int width, int height)
{
    // Noise hardly compresses, so cutting the file in half is sure to cut picture data and not
    // just headers.
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A linear congruential generator; the unsigned arithmetic wraps at 32 bits by
            // definition, so the picture is the same on each run and machine.
            state = state * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat quickly, so the upper 24 become the
            // colour. The alpha byte is set to opaque.
            image.setPixel(x, y, state >> 8 | 0xFF000000u);
        }
    return image;
}

} // namespace

TEST_F(PictureTest, AJpegWithPartOfItsDataMissingIsDamagedAndOneWithHarmlessWarningsDraws)
{
    const std::string whole = fixtures::Jpeg(Noise(400, 300));
    const std::string progressive = fixtures::ProgressiveJpeg(Noise(400, 300));
    // For libjpeg an early end of the data is a mere warning, after which it fills up the rest of
    // the picture. The decoder is expected to treat this one as a failure.
    const std::string jpegEof = "JPEG-Fehler #" + std::to_string(JWRN_JPEG_EOF);
    // "extra.jpg" puts its three bytes in front of the last two, which are the end marker. That
    // also makes libjpeg warn, but no pixel is lost, so it has to draw.
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Failure; // empty: it draws
    } cases[] = {
        {"halb.jpg", whole.substr(0, whole.size() / 2), jpegEof},
        {"fast.jpg", whole.substr(0, whole.size() - 100), jpegEof},
        {"halb-progressiv.jpg", progressive.substr(0, progressive.size() / 2), jpegEof},
        // Bytes between the picture data and the end marker, as some cameras write them.
        {"extra.jpg", whole.substr(0, whole.size() - 2) + "\x12\x34\x56" + whole.substr(whole.size() - 2), ""},
        {"ganz.jpg", whole, ""},
    };
    for (const auto& c : cases) {
        Dir.Write(c.Name, c.Bytes);
        TPictureRef picture;
        // Even a file cut in half loads, because loading does not read the picture data.
        ASSERT_NO_THROW(picture = Load(c.Name)) << c.Name;
        const std::string failure = FailureOf([&] { fixtures::Rendered(*picture, QSize(400, 300)); });
        // An empty Failure stands for the marker FailureOf returns when nothing was thrown.
        EXPECT_EQ(failure, c.Failure.empty() ? "(no failure)" : c.Failure) << c.Name;
    }
}

TEST_F(PictureTest, AJpegWithTooManyScansIsRefusedWhenDrawnAndAPlainProgressiveOneDraws)
{
    const QImage image = fixtures::Pattern(64, 48, QColor(0x42A5F5));
    Dir.Write("progressiv.jpg", fixtures::ProgressiveJpeg(image));
    EXPECT_NO_THROW(fixtures::Rendered(*Load("progressiv.jpg"), QSize(32, 24)));
    // 600 scans are more than the 500 allowed at 64 x 48, while the plain progressive file above
    // stays within them.
    Dir.Write("bombe.jpg", fixtures::ProgressiveJpeg(image, 600));
    TPictureRef picture;
    ASSERT_NO_THROW(picture = Load("bombe.jpg"));
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*picture, QSize(32, 24)); }), "Das Bild bombe.jpg hat zu viele Durchläufe und wird nicht gezeigt");
    // The allowance shrinks with the picture's size: a few dozen scans for a large photo.
    EXPECT_EQ(JpegMaxScans(64, 48), 500);
    // Each scan goes over the whole picture, so the work grows with pixels times scans: 12 million
    // pixels times 89 is about 1.07 billion, and 64 million times 20 in the next line is 1.28
    // billion.
    EXPECT_EQ(JpegMaxScans(4000, 3000), 89);
    EXPECT_EQ(JpegMaxScans(8000, 8000), 20);
}

namespace {

// Which corner of a drawn picture shows a colour: "TL", "TR", "BL", "BR", or "".
std::string CornerOf(const QImage& image, QRgb (*pick)(QRgb))
{
    // The samples lie three pixels in from both edges, w - 4 being the mirror of 3, so that
    // blending at the border does not touch them. The picture must be large enough for the marks
    // to cover these points.
    const int w = image.width(), h = image.height();
    const std::pair<const char*, QPoint> corners[] = {
        {"TL", {3, 3}}, {"TR", {w - 4, 3}}, {"BL", {3, h - 4}}, {"BR", {w - 4, h - 4}}};
    for (const auto& [name, at] : corners)
        if (pick(image.pixel(at)))
            return name;
    // No corner matched: the empty string equals none of the expected names, so the check fails
    // and shows it.
    return "";
}

// Returns 1 or 0 as a QRgb, because that is the function type CornerOf takes. The thresholds are
// wide enough for the colour shifts of JPEG and scaling.
QRgb IsRed(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
}

// The counterpart of IsRed. No colour can satisfy both, since each wants the other's channel below
// 90.
QRgb IsGreen(QRgb c)
{
    return qGreen(c) > 140 && qRed(c) < 90 && qBlue(c) < 90;
}

} // namespace

TEST_F(PictureTest, PhotosStandAsTheirExifOrientationSays)
{
    // Where the stored top left (red) and top right (green) corners are seen, per orientation.
    const struct {
        // Red alone would not tell a turn from a mirroring: 1 and 5 both show it top left, and
        // only green, top right or bottom left, sets them apart. From 5 on, width and height are
        // swapped as well.
        int Orientation;
        const char* Red;
        const char* Green;
    } cases[] = {{1, "TL", "TR"}, {2, "TR", "TL"}, {3, "BR", "BL"}, {4, "BL", "BR"},
                 {5, "TL", "BL"}, {6, "TR", "BR"}, {7, "BR", "TR"}, {8, "BL", "TL"}};
    for (const auto& c : cases) {
        const std::string name = "foto" + std::to_string(c.Orientation) + ".jpg";
        Dir.Write(name, fixtures::JpegWithExif(fixtures::CornerMarked(96, 48), c.Orientation));
        // Drawn small enough for a scaled decode and large, each stretched to a square card.
        for (const QSize size : {QSize(24, 24), QSize(120, 120)}) {
            // The 96 x 48 picture is squeezed into a square, so the corners stay corners whichever
            // way it is turned.
            const auto rendered = fixtures::Rendered(*Load(name), size);
            ASSERT_TRUE(rendered) << name;
            EXPECT_EQ(CornerOf(*rendered, IsRed), c.Red) << name << " at " << size.width();
            EXPECT_EQ(CornerOf(*rendered, IsGreen), c.Green) << name << " at " << size.width();
        }
    }
    // A damaged EXIF block: shown as stored, without a message.
    Dir.Write("kaputt.jpg", fixtures::JpegWithExif(fixtures::CornerMarked(96, 48), 6, true));
    const auto rendered = fixtures::Rendered(*Load("kaputt.jpg"), QSize(60, 60));
    ASSERT_TRUE(rendered);
    // The block names orientation 6, which would put red top right. Top left shows that the
    // damaged block was ignored as a whole.
    EXPECT_EQ(CornerOf(*rendered, IsRed), "TL");
    EXPECT_EQ(CornerOf(*rendered, IsGreen), "TR");
}

TEST_F(PictureTest, ABitmapWithinTheProgramsLimitDrawsAndOneBeyondItIsTooLarge)
{
    // 32-bit bitmaps whose header declares the size; the pixels are a sparse run of zeros.
    auto bitmap = [&](const std::string& name, std::int32_t width, std::int32_t height) {
        // With 32 bits a pixel, a row is exactly width x 4 bytes with no padding, which the file
        // length below relies on.
        std::string bmp = fixtures::Bmp(fixtures::Pattern(4, 4, Qt::black).convertToFormat(QImage::Format_ARGB32));
        // In a BMP file the width is at byte 18 and the height at byte 22, both little-endian;
        // copying the integers as they lie in memory assumes a little-endian machine.
        std::memcpy(bmp.data() + 18, &width, 4);
        std::memcpy(bmp.data() + 22, &height, 4);
        // The offset of the pixels is a four-byte field at byte 10. Its lower two bytes are
        // enough, as the headers of this small file are far shorter than 64 KiB.
        const std::uint32_t offset = static_cast<unsigned char>(bmp[10]) | static_cast<unsigned char>(bmp[11]) << 8;
        bmp.resize(offset);
        const std::string path = Dir.Write(name, bmp);
        // Growing the file with truncate leaves a hole that reads as zeros and takes hardly any
        // disk space. An ASSERT in a lambda leaves just the lambda, so after a failure the test
        // body still goes on.
        ASSERT_EQ(::truncate(path.c_str(), offset + static_cast<off_t>(width) * height * 4), 0);
    };
    // 8000 x 8000 x 4 bytes = 244 MiB: beyond Qt's own limit, within the program's.
    bitmap("gross.bmp", 8000, 8000);
    const auto rendered = fixtures::Rendered(*Load("gross.bmp"), QSize(20, 20));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->size(), QSize(20, 20));
    // 8200 x 8200 x 4 bytes are 256.5 MiB, so the two cases have the program's limit between them,
    // above 244 and below 256.5 MiB.
    bitmap("riesig.bmp", 8200, 8200);
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load("riesig.bmp"), QSize(20, 20)); }),
              "Das Bild riesig.bmp ist mit 8200 × 8200 Bildpunkten zu groß");
}

TEST_F(PictureTest, AMetafileIsConvertedOnceAndItsDrawingIsBounded)
{
    // Beyond the element limit: refused when decoded, for every card alike.
    // (A slow machine may already run out of the conversion's time: refused all the same.)
    Dir.Write("viel.wmf", fixtures::Wmf({}, static_cast<int>(kMaxMetafileElements) + 100));
    const std::string first = FailureOf([&] { fixtures::Rendered(*Load("viel.wmf"), QSize(40, 30)); });
    EXPECT_TRUE(first == "Die Metadatei viel.wmf ist zu umfangreich" ||
                first == "Die Metadatei viel.wmf lässt sich nicht in angemessener Zeit lesen")
        << first;
    // Another size gives the same message as before, whichever of the two it was: the outcome
    // belongs to the file, not to the card.
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load("viel.wmf"), QSize(20, 10)); }), first);
    // Within it: loads and draws.
    Dir.Write("etwas.wmf", fixtures::Wmf({}, 500));
    // This also leaves a good conversion of etwas.wmf behind, which the next step must not be
    // served.
    EXPECT_NO_THROW(fixtures::Rendered(*Load("etwas.wmf"), QSize(40, 30)));
    // A file changed on disk is converted anew.
    Dir.Write("etwas.wmf", std::string(300, '\x07'));
    // Loading alone fails here, without drawing. Had the earlier conversion been reused by name,
    // nothing would be thrown.
    EXPECT_EQ(FailureOf([&] { Load("etwas.wmf"); }), "Metadatei ist ungültig");
}

TEST_F(PictureTest, APictureInsideAMetafileIsDrawnWithIt)
{
    // The converter draws the metafile and decodes what it holds (the game only reads its
    // pixels): a PNG as the record says, and a TIFF that only says it is one; small, and large
    // enough for Qt to scale the picture on several threads.
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(QColor(0xE53935));
    const std::pair<const char*, std::string> pictures[] = {{"png", fixtures::Encoded(red, "png")}, {"tiff", fixtures::Encoded(red, "tiff")}};
    for (const auto& [kind, bytes] : pictures)
        for (const QSize size : {QSize(40, 40), QSize(1200, 1200)}) {
            // The name carries the format and the size, so each round has a file of its own and
            // cannot be answered from an earlier round's decoding.
            const std::string name = std::string(kind) + std::to_string(size.width()) + ".emf";
            Dir.Write(name, fixtures::EmfWithPicture(bytes, 16, 16));
            const auto rendered = fixtures::Rendered(*Load(name), size);
            ASSERT_TRUE(rendered) << name;
            // The middle is read, since the edges of the picture may be blended with the
            // background when it is scaled.
            const QColor middle = rendered->pixelColor(size.width() / 2, size.height() / 2);
            EXPECT_NEAR(middle.red(), 0xE5, 24) << name;
            EXPECT_NEAR(middle.green(), 0x39, 24) << name;
            EXPECT_NEAR(middle.blue(), 0x35, 24) << name;
        }
}

TEST_F(PictureTest, AMetafileOfFarTooManyRecordsIsRefusedBeforeItIsConverted)
{
    // Records is what the count must return, up to one beyond the limit: kMaxMetafileRecords + 1
    // means "too many", and counting stops there instead of walking all 100000 or 200000 records.
    // A file that breaks off gives the records before the break. "kaputt.emf" declares a record of
    // 3 bytes, less than the 8 of its own type and size fields, so nothing is counted.
    const struct {
        const char* Name;
        std::string Bytes;
        std::size_t Records;
    } cases[] = {
        {"klein.wmf", fixtures::Wmf({}, 5), 5},
        {"text.wmf", fixtures::Wmf("Hallo", 2), 3},
        {"klein.emf", fixtures::Emf(5), 7}, // with the header and the brush
        {"kaputt.wmf", fixtures::Wmf({}, 5).substr(0, 60), 1}, // cut off in the second record
        {"kaputt.emf", std::string("\x01\0\0\0\x03\0\0\0", 8), 0},
        {"viele.wmf", fixtures::Wmf({}, 100000), kMaxMetafileRecords + 1},
        {"viele.emf", fixtures::Emf(200000), kMaxMetafileRecords + 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetafileRecordCount(c.Bytes, std::string(c.Name).ends_with(".emf"), kMaxMetafileRecords), c.Records) << c.Name;
    // Without a converter at hand: what is converted would say so.
    const std::string converter = MetafileConverterPath();
    // With no program at this path, starting a conversion can end only in the message that it is
    // missing. The two large files give the other message, so they are turned away before that
    // point.
    SetMetafileConverterPath(Dir.Path("kein-umwandler"));
    for (const char* name : {"viele.wmf", "viele.emf"}) {
        Dir.Write(name, std::string(name).ends_with(".emf") ? fixtures::Emf(200000) : fixtures::Wmf({}, 100000));
        EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load(name), QSize(40, 30)); }), std::string("Die Metadatei ") + name + " ist zu umfangreich");
    }
    Dir.Write("klein.wmf", fixtures::Wmf({}, 5));
    // The cross-check: a small file does reach the converter, and so reports that it is missing.
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load("klein.wmf"), QSize(40, 30)); }),
              "Metadateien können nicht gezeigt werden: das Programm pellarino-metafile fehlt");
    // The path outlives this test and would break later ones that convert metafiles. The checks
    // above are EXPECTs, which do not return early, so this line is also reached when one of them
    // fails.
    SetMetafileConverterPath(converter);
}

TEST_F(PictureTest, AHugeDeclaredJpegIsRefusedWithoutDecoding)
{
    Dir.Write("riesig.jpg", fixtures::JpegDeclaring(65500, 65500));
    // 65500 x 65500 is 4,290,250,000 pixels, just below 2^32, and four times that in bytes, so the
    // size has to be computed in more than 32 bits to be seen as too large.
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load("riesig.jpg"), QSize(20, 20)); }),
              "Das Bild riesig.jpg ist mit 65500 × 65500 Bildpunkten zu groß");
    // 244 MiB of pixels: still allowed, and found to hold no picture data.
    Dir.Write("gross.jpg", fixtures::JpegDeclaring(8000, 8000));
    const std::string failure = FailureOf([&] { fixtures::Rendered(*Load("gross.jpg"), QSize(20, 20)); });
    // Only the refusal for size is ruled out; which other message appears is left open.
    EXPECT_EQ(failure.find("zu groß"), std::string::npos) << failure;
}

TEST_F(PictureTest, TheContentDecidesOverTheNameWhereItShowsAKnownFormat)
{
    const QImage image = fixtures::Pattern(32, 24, QColor(0x66BB6A));
    // Each name claims one format and the bytes are another. A decoder chosen by the extension
    // would fail on them or, for "emf.wmf", take the wrong kind of metafile.
    const std::pair<std::string, std::string> cases[] = {
        {"png.jpg", fixtures::Encoded(image, "png")},   {"webp.jpeg", fixtures::Encoded(image, "webp")},
        {"heic.jpg", fixtures::Heif(image)},            {"gif.bmp", fixtures::Encoded(image, "gif")},
        {"avif.JPG", fixtures::Heif(image, true)},      {"jpeg.png", fixtures::Jpeg(image)},
        {"bmp.heic", fixtures::Bmp(image)},             {"emf.wmf", fixtures::Emf()},
    };
    for (const auto& [name, bytes] : cases) {
        Dir.Write(name, bytes);
        try {
            const auto rendered = fixtures::Rendered(*Load(name), QSize(16, 12));
            ASSERT_TRUE(rendered) << name;
            // The metafile has no pattern to compare, so it is enough that it draws.
            if (name != "emf.wmf") {
                EXPECT_NEAR(rendered->pixelColor(1, 1).green(), 0xBB, 24) << name;
            }
        } catch (const EError& error) {
            ADD_FAILURE() << name << ": " << error.what();
        }
    }
}

TEST_F(PictureTest, NewFormatsDeclaringAHugeSizeAreRefusedBeforeTheirPixelsAreRead)
{
    Dir.Write("riesig.png", fixtures::PngDeclaring(40000, 40000));
    // At four bytes a pixel this would be 6.4 billion bytes, so the refusal has to come from the
    // declared size alone.
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load("riesig.png"), QSize(20, 20)); }),
              "Das Bild riesig.png ist mit 40000 × 40000 Bildpunkten zu groß");
    // The same PNG under a JPEG's name: the limit has to hold for the format found in the content
    // as well.
    Dir.Write("versteckt.jpg", fixtures::PngDeclaring(40000, 40000));
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load("versteckt.jpg"), QSize(20, 20)); }),
              "Das Bild versteckt.jpg ist mit 40000 × 40000 Bildpunkten zu groß");
}

TEST_F(PictureTest, HeifPhotosStandAsTheirContainerTurnsThem)
{
    // The corners expected are those of the EXIF test for the same numbers, so both kinds of photo
    // share one meaning of orientation. 2 is a mirroring without a turn.
    const struct {
        int Orientation;
        const char* Red;
        const char* Green;
    } cases[] = {{1, "TL", "TR"}, {3, "BR", "BL"}, {6, "TR", "BR"}, {8, "BL", "TL"}, {2, "TR", "TL"}};
    for (const auto& c : cases) {
        const std::string name = "foto" + std::to_string(c.Orientation) + ".heic";
        Dir.Write(name, fixtures::Heif(fixtures::CornerMarked(96, 48), false, c.Orientation));
        const auto rendered = fixtures::Rendered(*Load(name), QSize(60, 60));
        ASSERT_TRUE(rendered) << name;
        EXPECT_EQ(CornerOf(*rendered, IsRed), c.Red) << name;
        EXPECT_EQ(CornerOf(*rendered, IsGreen), c.Green) << name;
    }
}

TEST_F(PictureTest, TransparentAreasStayTransparentForTheControlToFill)
{
    // All pixels have alpha 0, so a background filled in at any step, from decoding to scaling,
    // would show as a higher alpha.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (const char* format : {"png", "gif", "webp"}) {
        const std::string name = std::string("leer.") + format;
        Dir.Write(name, fixtures::Encoded(image, format));
        const auto rendered = fixtures::Rendered(*Load(name), QSize(8, 8));
        ASSERT_TRUE(rendered) << name;
        EXPECT_EQ(qAlpha(rendered->pixel(4, 4)), 0) << name;
    }
}

TEST_F(PictureTest, DamagedFilesOfEveryKindGiveTheirKindsMessage)
{
    // Where a literal holds NUL bytes, as in "c.ico", its length is given, since the string would
    // otherwise end at the first one. That file announces one image in its 6-byte header and then
    // has 7 bytes of garbage. Files cut short keep their signature but lose what follows, while
    // those with plain text have none at all.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Message;
    } cases[] = {
        {"a.bmp", "BM garbage that is not a bitmap", "Bitmap ist ungültig"},
        {"b.bmp", fixtures::Bmp(fixtures::Pattern(16, 16, Qt::blue)).substr(0, 20), "Bitmap ist ungültig"},
        {"c.ico", std::string("\0\0\1\0\1\0garbage", 13), "Symbol ist ungültig"},
        {"d.ico", "kein Symbol", "Symbol ist ungültig"},
        {"e.emf", fixtures::Emf().substr(0, 40), "Metadatei ist ungültig"},
        {"f.emf", std::string(200, '\xff'), "Metadatei ist ungültig"},
        {"g.wmf", fixtures::Wmf().substr(0, 30), "Metadatei ist ungültig"},
        {"h.wmf", std::string(300, '\x07'), "Metadatei ist ungültig"},
        {"i.bmp", "", "Bitmap ist ungültig"},
        {"j.emf", "", "Metadatei ist ungültig"},
        // Bytes of no known format are read as the name says.
        {"k.png", "kein Bild", "Das Bild „k.png“ (PNG-Grafik) ist beschädigt oder unvollständig"},
        {"l.gif", "", "Das Bild „l.gif“ (GIF-Grafik) ist beschädigt oder unvollständig"},
        {"m.tiff", "kein Bild", "Das Bild „m.tiff“ (TIFF-Bild) ist beschädigt oder unvollständig"},
        {"n.webp", "kein Bild", "Das Bild „n.webp“ (WebP-Bild) ist beschädigt oder unvollständig"},
        {"o.heic", "kein Bild", "Das Bild „o.heic“ (HEIC-Foto) ist beschädigt oder unvollständig"},
        {"p.avif", "", "Das Bild „p.avif“ (AVIF-Bild) ist beschädigt oder unvollständig"},
        // A known signature and then damage: the message of the kind the content shows.
        {"q.png", fixtures::Encoded(fixtures::Pattern(64, 64, Qt::blue), "png").substr(0, 60), "Das Bild „q.png“ (PNG-Grafik) ist beschädigt oder unvollständig"},
        {"r.heic", fixtures::Heif(fixtures::Pattern(64, 64, Qt::blue)).substr(0, 300), "Das Bild „r.heic“ (HEIC-Foto) ist beschädigt oder unvollständig"},
        {"s.jpg", fixtures::Encoded(fixtures::Pattern(64, 64, Qt::blue), "webp").substr(0, 40), "Das Bild „s.jpg“ (WebP-Bild) ist beschädigt oder unvollständig"},
    };
    for (const auto& c : cases) {
        Dir.Write(c.Name, c.Bytes);
        // Loading and drawing run in one action, because some kinds fail at the first and others
        // at the second; what counts is the message.
        EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*Load(c.Name), QSize(16, 16)); }), c.Message) << c.Name;
    }
}

TEST_F(PictureTest, ControlsShowingTheSameUnchangedFileShareOneDecodedPicture)
{
    const std::string path = Dir.Write("rueckseite.jpg", fixtures::Jpeg(fixtures::Pattern(64, 64, Qt::darkBlue)));
    const auto first = fixtures::Rendered(*Load("rueckseite.jpg"), QSize(30, 20));
    const auto second = fixtures::Rendered(*Load("rueckseite.jpg"), QSize(30, 20));
    // The pointers are compared, not the pixels: two separate loads through one store must get the
    // very same image.
    EXPECT_EQ(first.get(), second.get());
    // One pixel more in width is another rendering. As first is still held, its address cannot
    // have been reused for the new image.
    EXPECT_NE(fixtures::Rendered(*Load("rueckseite.jpg"), QSize(31, 20)).get(), first.get());

    // A changed file is decoded anew at its next load.
    Dir.Write("rueckseite.jpg", fixtures::Jpeg(fixtures::Pattern(64, 64, Qt::yellow)));
    // An old modification time, so the file differs from its first state even if both writes fall
    // within one tick of the file system's clock.
    utimbuf times{1000, 1000};
    ::utime(path.c_str(), &times);
    const auto changed = fixtures::Rendered(*Load("rueckseite.jpg"), QSize(30, 20));
    EXPECT_NE(changed.get(), first.get());
    // A new image object alone could still hold the old picture; the colour shows that the file
    // was read again.
    EXPECT_NE(changed->pixel(0, 0), first->pixel(0, 0));
}

TEST_F(PictureTest, WhatTheStoreKeepsStaysWithinItsBudgetWhileShownPicturesStay)
{
    // Room for the renders and sources of about three of these pictures.
    const auto store = std::make_shared<TPictureStore>(3 * 2 * (40 * 30 * 4 + 200));
    std::vector<std::shared_ptr<const QImage>> shown;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "foto" + std::to_string(i) + ".png";
        // Steps of 40 in hue, from 0 to 280, give each picture a colour of its own, so a mix-up
        // would be noticed below.
        Dir.Write(name, fixtures::Encoded(fixtures::Pattern(40, 30, QColor::fromHsv(i * 40, 200, 200)), "png"));
        shown.push_back(fixtures::Rendered(*LoadPicture(store, name), QSize(40, 30)));
        // Checked after each picture, because the store must make room as it goes and not just in
        // the end.
        EXPECT_LE(store->Cost(), store->Budget());
    }
    // What a control shows stays whole, whatever the store dropped.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(shown[i]->pixel(2, 2), QColor::fromHsv(i * 40, 200, 200).rgb()) << i;
    // The last pictures drawn are still there; the first ones were dropped.
    EXPECT_NE(LoadPicture(store, "foto7.png")->RenderedFromSource(QSize(40, 30)), nullptr);
    // RenderedFromSource works from what is kept and gives null when that is gone; it does not
    // decode the file, which is still there.
    EXPECT_EQ(LoadPicture(store, "foto0.png")->RenderedFromSource(QSize(40, 30)), nullptr);
}

TEST_F(PictureTest, APictureKeepsItsFileWhenTheCurrentFolderChanges)
{
    Dir.Write("foto.png", fixtures::Encoded(fixtures::Pattern(40, 30, Qt::green), "png"));
    // The relative name has to be tied to its folder here, while the file has not been decoded
    // yet.
    const TPictureRef picture = Load("foto.png");
    // Another folder with another picture of the same name, as the open-picture dialog may make
    // current.
    TTempDir other;
    other.Write("foto.png", fixtures::Encoded(fixtures::Pattern(40, 30, Qt::red), "png"));
    ASSERT_TRUE(QDir::setCurrent(other.Root()));
    // The first drawing happens after the change of folder. Had the bare name been kept, it would
    // now open the other file and show red.
    EXPECT_EQ(QColor(fixtures::Rendered(*picture, QSize(40, 30))->pixel(2, 2)), QColor(Qt::green));
    EXPECT_EQ(picture->Path(), Dir.Path("foto.png"));
}

TEST_F(PictureTest, ASmallerOrSomewhatLargerSizeIsMadeFromTheKeptSourceAndALargerOneReadsTheFileAgain)
{
    Dir.Write("foto.jpg", fixtures::Jpeg(fixtures::Pattern(640, 480, QColor(0x8E24AA))));
    const TPictureRef picture = Load("foto.jpg");
    const auto shown = fixtures::Rendered(*picture, QSize(40, 30));
    // The source is up to twice the size drawn (decoded at 1/8, 80 x 60, there was that much),
    // never the whole photo.
    const auto source = picture->DecodeSource(QSize(40, 30));
    // 640 x 480 at 1/8 is 80 x 60, which covers 40 x 30 twice over in each direction.
    EXPECT_EQ(source->size(), QSize(80, 60));
    // The file is gone: what the source covers is made from it, what is larger needs the file.
    ASSERT_EQ(::unlink("foto.jpg"), 0);
    const auto smaller = fixtures::Rendered(*picture, QSize(20, 15));
    EXPECT_EQ(smaller->size(), QSize(20, 15));
    // Pixel (10, 7) of the 20 x 15 image lies where (20, 15) does in the 40 x 30 one, so both must
    // show the same colour.
    EXPECT_EQ(QColor(smaller->pixel(10, 7)).name(), QColor(shown->pixel(20, 15)).name());
    // Larger than what was first drawn, yet exactly the size of the source, so it can still be
    // made without the file.
    const auto grown = picture->RenderedFromSource(QSize(80, 60));
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->size(), QSize(80, 60));
    // A single pixel wider than the source is already too much; it is not stretched but needs the
    // file, whose absence the next line reports.
    EXPECT_EQ(picture->RenderedFromSource(QSize(81, 60)), nullptr);
    EXPECT_EQ(FailureOf([&] { fixtures::Rendered(*picture, QSize(81, 60)); }), "Datei foto.jpg kann nicht geöffnet werden");
}

TEST_F(PictureTest, WhatIsKeptIsNoLargerThanTheDecodingGaveUnlessTheCardIsLarger)
{
    // 64 x 48 drawn at 40 x 30 is decoded at 5/8, which is all that is kept; drawn at 80 x 60,
    // the picture is stretched to that.
    Dir.Write("klein.jpg", fixtures::Jpeg(fixtures::Pattern(64, 48, Qt::blue)));
    const TPictureRef picture = Load("klein.jpg");
    // 64 x 5/8 = 40 and 48 x 5/8 = 30. Twice the card would be 80 x 60, but enlarging the source
    // to that would cost memory without adding detail.
    EXPECT_EQ(picture->DecodeSource(QSize(40, 30))->size(), QSize(40, 30));
    // The same picture, now asked for more than it kept and more than the file holds, is decoded
    // again and stretched to the card.
    EXPECT_EQ(picture->DecodeSource(QSize(80, 60))->size(), QSize(80, 60));
}

TEST_F(PictureTest, ADecodingCalledOffStopsWithoutAMessage)
{
    Dir.Write("foto.jpg", fixtures::ProgressiveJpeg(fixtures::Pattern(256, 256, Qt::red)));
    // Set before the decoding starts, so the outcome does not depend on timing.
    const std::atomic<bool> cancel{true};
    const TPictureRef picture = Load("foto.jpg");
    try {
        picture->DecodeSource(QSize(64, 64), &cancel);
        // Reached only if DecodeSource returns normally, which would mean the flag was ignored.
        ADD_FAILURE() << "decoded although called off";
    } catch (const EPictureFailure& failure) {
        // The kind keeps a decoding called off apart from a damaged file, which would have a
        // message to show.
        EXPECT_EQ(failure.Failure().Kind, TFailureKind::Cancelled);
    }
    // Nothing half decoded may have been kept as the source.
    EXPECT_EQ(picture->RenderedFromSource(QSize(64, 64)), nullptr);
}

TEST(JpegScale, TheSmallestScaleThatCoversTheTargetIsChosen)
{
    // Numerator counts eighths. 3000 x 2000 at 1/8 is 375 x 250, so a target of exactly that size
    // takes 1, and 376 needs 2. Both sides must be covered: 100 x 100 for 50 x 13 takes 4 because
    // of the width, though the height would do with less. Beyond full size it stays at 8.
    const struct {
        int Width, Height;
        QSize Target;
        int Numerator;
    } cases[] = {
        {3000, 2000, QSize(100, 100), 1}, {3000, 2000, QSize(375, 250), 1}, {3000, 2000, QSize(376, 250), 2},
        {3000, 2000, QSize(3000, 2000), 8}, {3000, 2000, QSize(6000, 10), 8}, {100, 100, QSize(50, 13), 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JpegScaleNumerator(c.Width, c.Height, c.Target), c.Numerator) << c.Target.width() << "x" << c.Target.height();
}

namespace {

// An APP1 segment's EXIF data: "Exif\0\0", a TIFF header in the byte order asked for, IFD0 at
// offset 8 with its entries (tag, type, value), IFD1 after it where entries are given, then tail.
struct TExifEntry {
    // Value is written as two bytes for type 3 and as four for any other type, so the tests can
    // give a tag the wrong type.
    std::uint16_t Tag, Type;
    std::uint32_t Value;
};
// ifd0At changes just the offset written in the header; the directory itself stays at 8. That
// makes it possible to point beyond the data.
std::string Exif(bool big, const std::vector<TExifEntry>& ifd0, const std::vector<TExifEntry>& ifd1, const std::string& tail = "",
                 std::uint32_t ifd0At = 8)
{
    std::string tiff;
    // Appends the lowest bytes of v in the chosen order: put(0x0112, 2) gives 01 12 for big-endian
    // and 12 01 for little-endian.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff += static_cast<char>(v >> (8 * (big ? bytes - 1 - i : i)) & 0xFF);
    };
    // Takes 2 + 12 x entries + 4 bytes: the count, the entries, and the offset of the next
    // directory, where 0 ends the chain.
    auto directory = [&](const std::vector<TExifEntry>& entries, std::uint32_t next) {
        put(static_cast<std::uint32_t>(entries.size()), 2);
        for (const auto& e : entries) {
            put(e.Tag, 2);
            put(e.Type, 2);
            put(1, 4);
            // A SHORT lies in the field's first two bytes.
            e.Type == 3 ? (put(e.Value, 2), put(0, 2)) : put(e.Value, 4);
        }
        put(next, 4);
    };
    tiff += big ? "MM" : "II";
    put(42, 2);
    put(ifd0At, 4);
    // IFD1 follows right after IFD0: 8 bytes of header, 2 of count, 12 for each entry and 4 for
    // the link. With one entry that is 26.
    const auto ifd1At = static_cast<std::uint32_t>(8 + 2 + 12 * ifd0.size() + 4);
    directory(ifd0, ifd1.empty() ? 0 : ifd1At);
    if (!ifd1.empty())
        directory(ifd1, 0);
    // The length is given because the two NUL bytes belong to the mark and would otherwise be
    // lost.
    return std::string("Exif\0\0", 6) + tiff + tail;
}

// Where tail starts in the whole data, the 6 bytes of "Exif\0\0" included; this holds because Exif
// appends it last.
std::size_t Offset(const std::string& exif, const std::string& tail) { return exif.size() - tail.size(); }

} // namespace

TEST(Exif, TheOrientationIsReadFromTheFirstDirectoryAndAnythingOutOfPlaceReadsAsStored)
{
    // 1 means shown as stored and is the answer whenever the entry is absent, has another type,
    // lies outside 1 to 8 or cannot be reached. "entries beyond the data" keeps the mark, the TIFF
    // header, the count and 6 of the first entry's 12 bytes, so the entry is cut in its middle.
    const struct {
        const char* Name;
        std::string Data;
        int Orientation;
    } cases[] = {
        {"little-endian", Exif(false, {{0x010F, 2, 0}, {0x0112, 3, 6}}, {}), 6},
        {"big-endian", Exif(true, {{0x0112, 3, 8}}, {}), 8},
        {"none given", Exif(false, {{0x010F, 2, 0}}, {}), 1},
        {"not a SHORT", Exif(false, {{0x0112, 4, 6}}, {}), 1},
        {"beyond 8", Exif(false, {{0x0112, 3, 9}}, {}), 1},
        {"directory beyond the data", Exif(false, {{0x0112, 3, 6}}, {}, "", 4000), 1},
        {"entries beyond the data", Exif(false, {{0x0112, 3, 6}}, {}).substr(0, 6 + 8 + 2 + 6), 1},
        {"not EXIF", "JFIF" + Exif(false, {{0x0112, 3, 6}}, {}).substr(4), 1},
        {"no TIFF header", std::string("Exif\0\0XX\0\x2a\x08\0\0\0", 14), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExifOrientation(reinterpret_cast<const unsigned char*>(c.Data.data()), c.Data.size()), c.Orientation) << c.Name;
}

TEST(Exif, TheThumbnailIsFoundInTheSecondDirectoryWhereItLiesWithinTheData)
{
    const std::string tail = "thumbnail bytes";
    // IFD1's offsets count from the TIFF header, 6 bytes into the data.
    auto withThumbnail = [&](bool big, std::uint32_t lengthGiven, std::int64_t shift = 0) {
        // Built once with zeros just to measure: the values have a fixed width, so the tail lies
        // at the same place when the real ones are filled in.
        const std::string probe = Exif(big, {{0x0112, 3, 1}}, {{0x0201, 4, 0}, {0x0202, 4, 0}}, tail);
        // Here the tail starts at byte 62 of the data: 6 for the mark, 8 for the header, 18 for
        // IFD0 and 30 for IFD1. Counted from the TIFF header that is 56. A shift moves the offset
        // away from it.
        const auto at = static_cast<std::uint32_t>(Offset(probe, tail) - 6 + shift);
        return Exif(big, {{0x0112, 3, 1}}, {{0x0201, 4, at}, {0x0202, 4, lengthGiven}}, tail);
    };
    // The tail has 15 bytes and ends the data, so 15 just fits and 16 runs one byte over. In "no
    // length" the offset 40 lies within the data, so it is the missing entry alone that rules it
    // out.
    const struct {
        const char* Name;
        std::string Data;
        bool Found;
    } cases[] = {
        {"little-endian", withThumbnail(false, 15), true},
        {"big-endian", withThumbnail(true, 15), true},
        {"longer than the data", withThumbnail(false, 16), false},
        {"starting beyond the data", withThumbnail(false, 1, 1000), false},
        {"no second directory", Exif(false, {{0x0112, 3, 1}}, {}, tail), false},
        {"no length", Exif(false, {{0x0112, 3, 1}}, {{0x0201, 4, 40}}, tail), false},
    };
    for (const auto& c : cases) {
        std::size_t offset = 0, length = 0;
        const bool found = ExifThumbnail(reinterpret_cast<const unsigned char*>(c.Data.data()), c.Data.size(), offset, length);
        EXPECT_EQ(found, c.Found) << c.Name;
        // Looked at only where a thumbnail was expected: after a wrong find the offset may lie
        // beyond the data, and substr would throw.
        if (found && c.Found) {
            // The offset returned counts from the start of the data and not from the TIFF header,
            // as it is applied to Data directly.
            EXPECT_EQ(c.Data.substr(offset, length), tail) << c.Name;
        }
    }
}

TEST_F(PictureTest, AnIconDrawsItsSmallestImageThatCoversTheSizeElseItsLargest)
{
    const auto solid = [](int side, QColor colour) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    // The images are not in order of size, so taking the first that is large enough would be
    // noticed: for 20 x 20 that is the blue 48, while the green 32 is the smallest that covers it.
    const std::string icon = fixtures::Ico({solid(16, Qt::red), solid(48, Qt::blue), solid(32, Qt::green)});
    // Both sides must be covered: 30 x 40 passes over the 32 because of its height. For 64 x 64
    // nothing is large enough, so the largest is stretched.
    const struct {
        QSize Size;
        QColor Drawn;
    } cases[] = {
        {QSize(10, 10), Qt::red},  {QSize(16, 16), Qt::red},  {QSize(20, 20), Qt::green},
        {QSize(30, 40), Qt::blue}, {QSize(64, 64), Qt::blue},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A file of its own each time: a file's decoded source only ever grows.
        const std::string name = "symbol" + std::to_string(n++) + ".ico";
        Dir.Write(name, icon);
        const auto rendered = fixtures::Rendered(*Load(name), c.Size);
        // The colours can be compared exactly, as each image is one solid colour, which scaling
        // does not change.
        EXPECT_EQ(QColor(rendered->pixel(c.Size.width() / 2, c.Size.height() / 2)).name(), c.Drawn.name())
            << c.Size.width() << "x" << c.Size.height();
    }
}

namespace {

// The thumbnails of these tests carry a mark the photo does not have: magenta in the middle.
QImage MarkedThumbnail(int width, int height)
{
    // The corner marks stay, so a test can tell both whether the thumbnail was drawn and which way
    // up it stands.
    QImage image = fixtures::CornerMarked(width, height);
    QPainter painter(&image);
    // The middle third in both directions; at 160 x 120 it runs from x = 53 to 105 and y = 40 to
    // 79, well around the centre ShowsMark looks at.
    painter.fillRect(width / 3, height / 3, width / 3, height / 3, QColor(255, 0, 255));
    return image;
}

bool ShowsMark(const QImage& image)
{
    const QRgb c = image.pixel(image.width() / 2, image.height() / 2);
    return qRed(c) > 180 && qBlue(c) > 180 && qGreen(c) < 90;
}

} // namespace

TEST_F(PictureTest, AThumbnailInsideThePhotoStandsInWhereItCoversTheCardWithThePhotosProportions)
{
    const QImage photo = fixtures::CornerMarked(640, 480);
    const QImage thumbnail = MarkedThumbnail(160, 120);
    // 160 x 90 is 16:9 while the photo is 4:3. It would still cover the 80 x 60 card, so its
    // proportions alone are the reason to pass it over.
    const QImage stale = MarkedThumbnail(160, 90);
    // It begins like a JPEG, so it is taken for one until it is decoded. The photo must then be
    // drawn without a message.
    const std::string damaged = "\xFF\xD8\xFF\xDB nothing of a picture";
    // Mark says whether the thumbnail is expected on the card. At 160 x 120 it just covers it; at
    // 161 x 121 it is one pixel short each way and the photo is read instead.
    const struct {
        const char* Name;
        std::string Bytes;
        QSize Card;
        bool Mark;
    } cases[] = {
        {"klein.jpg", fixtures::JpegWithThumbnail(photo, thumbnail), QSize(80, 60), true},
        {"gleich.jpg", fixtures::JpegWithThumbnail(photo, thumbnail), QSize(160, 120), true},
        // A card larger than the thumbnail gets the photo.
        {"gross.jpg", fixtures::JpegWithThumbnail(photo, thumbnail), QSize(161, 121), false},
        // A stale thumbnail of other proportions, a letterboxed one, one that fails to decode.
        {"alt.jpg", fixtures::JpegWithThumbnail(photo, MarkedThumbnail(160, 90)), QSize(80, 60), false},
        {"balken.jpg", fixtures::JpegWithThumbnail(photo, MarkedThumbnail(120, 120)), QSize(60, 45), false},
        {"kaputt.jpg", fixtures::JpegWithThumbnail(photo, thumbnail, 1, 0, &damaged), QSize(80, 60), false},
        {"klein.heic", fixtures::Heif(photo, false, 1, &thumbnail), QSize(80, 60), true},
        {"gross.heic", fixtures::Heif(photo, false, 1, &thumbnail), QSize(200, 150), false},
        {"alt.heic", fixtures::Heif(photo, false, 1, &stale), QSize(80, 60), false},
    };
    for (const auto& c : cases) {
        Dir.Write(c.Name, c.Bytes);
        const auto rendered = fixtures::Rendered(*Load(c.Name), c.Card);
        ASSERT_TRUE(rendered) << c.Name;
        EXPECT_EQ(ShowsMark(*rendered), c.Mark) << c.Name;
        // Whichever was drawn stands as the photo does.
        EXPECT_EQ(CornerOf(*rendered, IsRed), "TL") << c.Name;
    }
}

TEST_F(PictureTest, AThumbnailStandsAsThePhotoDoes)
{
    // A JPEG's thumbnail turns as the photo's own directory says, never as its own; a HEIF's
    // thumbnail as its own properties say, which the camera writes as the photo's.
    const QImage photo = fixtures::CornerMarked(640, 480);
    const QImage thumbnail = MarkedThumbnail(160, 120);
    // The JPEG gives 6 for the photo and 3 for its thumbnail. Followed by mistake, the 3 would put
    // red bottom right and green bottom left.
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"gedreht.jpg", fixtures::JpegWithThumbnail(photo, thumbnail, 6, 3)},
        {"gedreht.heic", fixtures::Heif(photo, false, 6, &thumbnail)},
    };
    for (const auto& c : cases) {
        Dir.Write(c.Name, c.Bytes);
        // Turned a quarter, the photo stands 480 x 640.
        const auto rendered = fixtures::Rendered(*Load(c.Name), QSize(60, 80));
        ASSERT_TRUE(rendered) << c.Name;
        // Without this check, a correctly turned photo drawn in place of the thumbnail would pass
        // as well.
        EXPECT_TRUE(ShowsMark(*rendered)) << c.Name;
        EXPECT_EQ(CornerOf(*rendered, IsRed), "TR") << c.Name;
        EXPECT_EQ(CornerOf(*rendered, IsGreen), "BR") << c.Name;
    }
}

TEST_F(PictureTest, APicturesOwnSizeIsKnownOnceDecodedHoweverSmallItWasRead)
{
    const QImage photo = fixtures::Pattern(640, 480, Qt::darkCyan);
    const QImage thumbnail = fixtures::Pattern(160, 120, Qt::darkCyan);
    // Shown is the size of the whole picture as it stands upright, so orientation 6 turns 640 x
    // 480 into 480 x 640.
    const struct {
        const char* Name;
        std::string Bytes;
        QSize Shown;
    } cases[] = {
        {"skaliert.jpg", fixtures::Jpeg(photo), QSize(640, 480)},          // read at an eighth
        {"hochkant.jpg", fixtures::JpegWithExif(photo, 6), QSize(480, 640)}, // turned a quarter
        {"vorschau.jpg", fixtures::JpegWithThumbnail(photo, thumbnail), QSize(640, 480)},
        {"skaliert.png", fixtures::Encoded(photo, "png"), QSize(640, 480)},
        {"vorschau.heic", fixtures::Heif(photo, false, 1, &thumbnail), QSize(640, 480)},
        {"voll.bmp", fixtures::Bmp(photo), QSize(640, 480)},
    };
    for (const auto& c : cases) {
        Dir.Write(c.Name, c.Bytes);
        const auto picture = Load(c.Name);
        // Loading does not look at the size, so there is none to tell before the first decoding.
        EXPECT_FALSE(picture->PixelSize().isValid()) << c.Name;
        ASSERT_TRUE(fixtures::Rendered(*picture, QSize(80, 60))) << c.Name;
        // NaturalSize is the size of what was read: smaller than the photo for all but the bitmap,
        // which is read in full and may be 640 wide. This makes sure that PixelSize below is not
        // simply the size of the decoded image.
        EXPECT_LT(picture->NaturalSize().width(), c.Name == std::string("voll.bmp") ? 641 : 640) << c.Name;
        EXPECT_EQ(picture->PixelSize(), c.Shown) << c.Name;
    }
}

// SPDX-License-Identifier: GPL-2.0-or-later
#include "Picture.h"
#include "PictureFixtures.h"
#include "FileSizeLimit.h"
#include "SharedThumbnails.h"
#include "TempDir.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pellarino;

namespace {

// Checks how thumbnails are taken from, and left in, a cache folder laid out as file managers do
// it. The fixture writes one 640x480 photo and keeps its modification time and size as text; the
// tests plant PNG files keyed with these and named after the photo's URI, then ask Find directly
// and draw a card through a picture store. Planted thumbnails are magenta and the photo is made
// from dark green, so one pixel of the card tells which was drawn. The tests that plant one file
// per table row clear the cache and take a fresh store each time, so no earlier row can answer.
std::string Md5Name(const std::string& uri)
{
    // The hash runs over the encoded URI, not the path: one character escaped differently gives
    // quite another file name.
    return QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex().toStdString() + ".png";
}

// A thumbnail as a file manager writes it, with the given text keys (an empty value: left out).
std::string ThumbnailPng(const QImage& image, const std::string& uri, const std::string& mtime, const std::string& size,
                         const std::string& photoWidth = {}, const std::string& photoHeight = {})
{
    // Setting a text detaches this copy, so the caller's image stays without keys and can serve
    // for several rows of a table.
    QImage keyed = image;
    keyed.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(uri));
    keyed.setText(QStringLiteral("Thumb::MTime"), QString::fromStdString(mtime));
    // Left out is not the same as wrong: a thumbnail without this key is still used, one with
    // another size in it is refused.
    if (!size.empty())
        keyed.setText(QStringLiteral("Thumb::Size"), QString::fromStdString(size));
    if (!photoWidth.empty())
        keyed.setText(QStringLiteral("Thumb::Image::Width"), QString::fromStdString(photoWidth));
    if (!photoHeight.empty())
        keyed.setText(QStringLiteral("Thumb::Image::Height"), QString::fromStdString(photoHeight));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The writer stores the texts of the image in the PNG itself, where a reader gets them back
    // through QImage::text.
    QImageWriter(&buffer, "png").write(keyed);
    // Taken over with its length, since a PNG contains zero bytes.
    return bytes.toStdString();
}

QImage Plain(int width, int height, QColor colour)
{
    // A new QImage has undefined pixels, so it must be filled before a test judges colours.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class SharedThumbnailsTest : public TInTempDirTest {
protected:
    void SetUp() override
    {
        // The base goes first: the lines below already write into Dir, and the tests load
        // "foto.jpg" by its bare name.
        TInTempDirTest::SetUp();
        Photo = Dir.Write("foto.jpg", fixtures::Jpeg(fixtures::Pattern(640, 480, Qt::darkGreen)));
        struct stat st {};
        ::stat(Photo.c_str(), &st);
        // Read back from the file, since a thumbnail's keys must match it exactly. Only whole
        // seconds count; the nanoseconds are dropped.
        MTime = std::to_string(st.st_mtim.tv_sec);
        Size = std::to_string(st.st_size);
        Thumbnails = std::make_shared<TSharedThumbnails>(Dir.Path("cache/thumbnails"));
        // Shares the cache object with the tests, so what a card leaves behind can be asked for
        // through Thumbnails.
        Store = std::make_shared<TPictureStore>(TPictureStore::kDefaultBudget, Thumbnails);
    }
    std::string Put(const std::string& folder, const std::string& name, const std::string& bytes)
    {
        // Makes the parents too, which is needed after a test has removed the whole cache. The
        // bytes are written unchecked, so a damaged thumbnail can be planted as well.
        QDir().mkpath(QString::fromStdString(Dir.Path("cache/thumbnails/" + folder)));
        return Dir.Write("cache/thumbnails/" + folder + "/" + name, bytes);
    }

    std::string Photo;
    std::string MTime;
    std::string Size;
    std::shared_ptr<TSharedThumbnails> Thumbnails;
    TPictureStorePtr Store;
};

bool Magenta(QRgb c)
{
    // Bounds instead of equality leave room for small shifts from scaling. Magenta (255, 0, 255)
    // passes; dark green (0, 128, 0) fails all three.
    return qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 60;
}

} // namespace

TEST(SharedThumbnails, GlibAndQtNameSomePhotosDifferentlyAndBothMeanThePhoto)
{
    // Brackets and semicolon are what GLib escapes here, while it leaves the "&" alone; blanks and
    // the two UTF-8 bytes of the umlaut are escaped as well.
    const std::string path = "/home/anna/Fotos/[Urlaub] Strand; Tag 1/B\xC3\xA4r & Co.jpg";
    const std::string glib = TSharedThumbnails::GlibUri(path);
    EXPECT_EQ(glib, "file:///home/anna/Fotos/%5BUrlaub%5D%20Strand%3B%20Tag%201/B%C3%A4r%20&%20Co.jpg");
    const std::string qt = TSharedThumbnails::QtUri(path);
    EXPECT_NE(qt, glib);
    // Different spellings are harmless only as long as both decode to the same path.
    for (const std::string& uri : {glib, qt})
        EXPECT_EQ(QUrl::fromEncoded(QByteArray::fromStdString(uri)).toLocalFile().toStdString(), path) << uri;
    // A plain path is the same either way.
    EXPECT_EQ(TSharedThumbnails::GlibUri("/home/anna/IMG_2044.jpg"), TSharedThumbnails::QtUri("/home/anna/IMG_2044.jpg"));
}

TEST_F(SharedThumbnailsTest, AThumbnailIsUsedOnlyForThePhotoAsItIsNowAndWhereItCoversTheCard)
{
    const std::string glib = TSharedThumbnails::GlibUri(Photo);
    // Large enough for a card of 100x75, too small for one of 300x200.
    const QImage mark = Plain(256, 192, Qt::magenta);
    // The rows depart from the first in one point each. "another photo's" keeps the right file
    // name but has a foreign URI inside, so the name alone must not be enough. 1100x825 exceeds
    // the 1024 pixels that the folder xx-large stands for, and 120 bytes cut the PNG off early.
    const struct {
        const char* Name;
        std::string Folder;
        std::string File;
        std::string Bytes;
        QSize Card;
        bool Used;
    } cases[] = {
        {"matching", "large", Md5Name(glib), ThumbnailPng(mark, glib, MTime, Size), QSize(100, 75), true},
        {"without a size", "large", Md5Name(glib), ThumbnailPng(mark, glib, MTime, ""), QSize(100, 75), true},
        {"another time", "large", Md5Name(glib), ThumbnailPng(mark, glib, "12345", Size), QSize(100, 75), false},
        {"another size", "large", Md5Name(glib), ThumbnailPng(mark, glib, MTime, "17"), QSize(100, 75), false},
        {"another photo's", "large", Md5Name(glib), ThumbnailPng(mark, glib + "x", MTime, Size), QSize(100, 75), false},
        {"too small for the card", "large", Md5Name(glib), ThumbnailPng(mark, glib, MTime, Size), QSize(300, 200), false},
        {"beyond the standard's size", "xx-large", Md5Name(glib), ThumbnailPng(Plain(1100, 825, Qt::magenta), glib, MTime, Size),
         QSize(100, 75), false},
        {"damaged", "large", Md5Name(glib), ThumbnailPng(mark, glib, MTime, Size).substr(0, 120), QSize(100, 75), false},
    };
    for (const auto& c : cases) {
        // Needed for more than the planted file: a row that falls back to the photo decodes it
        // whole, which itself writes valid thumbnails that the next row would find.
        QDir(QString::fromStdString(Dir.Path("cache"))).removeRecursively();
        Put(c.Folder, c.File, c.Bytes);
        // Time and size passed here are the photo's true ones in each row; what varies is the
        // planted file and the card.
        const QImage found = Thumbnails->Find(Photo, std::stoll(MTime), std::stoll(Size), c.Card);
        EXPECT_EQ(!found.isNull(), c.Used) << c.Name;
        // What the card shows: the thumbnail where it serves, else the photo.
        const auto rendered = fixtures::Rendered(*LoadPicture(std::make_shared<TPictureStore>(TPictureStore::kDefaultBudget, Thumbnails), "foto.jpg"), c.Card);
        ASSERT_TRUE(rendered) << c.Name;
        // The drawn card must agree with Find. A refused thumbnail is no failure: the photo is
        // drawn in its place.
        EXPECT_EQ(Magenta(rendered->pixel(2, 2)), c.Used) << c.Name;
    }
}

TEST_F(SharedThumbnailsTest, APictureDrawnFromAThumbnailKnowsThePhotosSizeWhereTheThumbnailTellsIt)
{
    // The editor's preview says the photo's size in pixels: a desktop's thumbnail tells it in
    // its texts; one that does not, or tells nonsense, stands for the photo with its own.
    const std::string glib = TSharedThumbnails::GlibUri(Photo);
    const QImage mark = Plain(256, 192, Qt::magenta);
    const struct {
        const char* Name;
        std::string Width;
        std::string Height;
        // Either the pair from the texts or the thumbnail's own 256x192, never a mixture: a width
        // of 4000 without a height does not give 4000x192. Since 4000x3000 is not the photo's real
        // 640x480, that answer can only come from the texts.
        QSize Told;
    } cases[] = {
        {"told", "4000", "3000", QSize(4000, 3000)},
        {"not told", "", "", QSize(256, 192)},
        {"only the width", "4000", "", QSize(256, 192)},
        {"not a number", "4000px", "3000", QSize(256, 192)},
        {"beyond any picture", "100000", "100000", QSize(256, 192)},
    };
    for (const auto& c : cases) {
        QDir(QString::fromStdString(Dir.Path("cache"))).removeRecursively();
        Put("large", Md5Name(glib), ThumbnailPng(mark, glib, MTime, Size, c.Width, c.Height));
        const auto picture = LoadPicture(std::make_shared<TPictureStore>(TPictureStore::kDefaultBudget, Thumbnails), "foto.jpg");
        const auto rendered = fixtures::Rendered(*picture, QSize(100, 75));
        ASSERT_TRUE(rendered) << c.Name;
        // Makes sure the thumbnail was drawn; otherwise the size below would say nothing about its
        // texts.
        ASSERT_TRUE(Magenta(rendered->pixel(2, 2))) << c.Name;
        EXPECT_EQ(picture->PixelSize(), c.Told) << c.Name;
    }
}

TEST_F(SharedThumbnailsTest, AThumbnailFiledUnderQtsNameIsFoundToo)
{
    const std::string path = Dir.Path("[Urlaub];foto.jpg");
    // Renaming changes neither modification time nor size, so MTime and Size still fit the photo.
    ASSERT_EQ(::rename(Photo.c_str(), path.c_str()), 0);
    const std::string qt = TSharedThumbnails::QtUri(path);
    // With equal URIs the test would prove nothing, as the file would be found under GLib's name.
    ASSERT_NE(qt, TSharedThumbnails::GlibUri(path));
    // The only file in the cache, so Find must try Qt's name too; 128x96 still covers the card of
    // 100x75.
    Put("normal", Md5Name(qt), ThumbnailPng(Plain(128, 96, Qt::magenta), qt, MTime, Size));
    EXPECT_FALSE(Thumbnails->Find(path, std::stoll(MTime), std::stoll(Size), QSize(100, 75)).isNull());
}

TEST_F(SharedThumbnailsTest, APhotoDecodedWholeLeavesANormalAndALargeThumbnailOnlyItsUserReads)
{
    // The card is smaller than either thumbnail, yet both are expected: they come from the decoded
    // photo, not from the card.
    const auto rendered = fixtures::Rendered(*LoadPicture(Store, "foto.jpg"), QSize(64, 48));
    ASSERT_TRUE(rendered);
    const std::string uri = TSharedThumbnails::GlibUri(Photo);
    struct stat st {};
    ASSERT_EQ(::stat(Dir.Path("cache/thumbnails").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const struct {
        const char* Folder;
        // The longer side fills the folder's size and the ratio stays: 640x480 divided by 5 is
        // 128x96, divided by 2.5 it is 256x192.
        QSize Size;
    } cases[] = {{"normal", QSize(128, 96)}, {"large", QSize(256, 192)}};
    for (const auto& c : cases) {
        const std::string folder = Dir.Path(std::string("cache/thumbnails/") + c.Folder);
        const std::string file = folder + "/" + Md5Name(uri);
        ASSERT_EQ(::stat(file.c_str(), &st), 0) << c.Folder;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.Folder;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << c.Folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.Folder;
        const QImage written(QString::fromStdString(file), "png");
        EXPECT_EQ(written.text(QStringLiteral("Thumb::URI")).toStdString(), uri) << c.Folder;
        EXPECT_EQ(written.text(QStringLiteral("Thumb::MTime")).toStdString(), MTime) << c.Folder;
        EXPECT_EQ(written.text(QStringLiteral("Thumb::Size")).toStdString(), Size) << c.Folder;
        EXPECT_EQ(written.text(QStringLiteral("Software")), QStringLiteral("Pellarino")) << c.Folder;
        EXPECT_EQ(written.text(QStringLiteral("Thumb::Image::Width")), QStringLiteral("640")) << c.Folder;
        EXPECT_EQ(written.text(QStringLiteral("Thumb::Image::Height")), QStringLiteral("480")) << c.Folder;
        EXPECT_EQ(written.size(), c.Size) << c.Folder;
        // Nothing is left under a temporary name.
        EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size(), 1) << c.Folder;
    }
    // The next game finds them, the small one for a small card, and knows the photo's size.
    for (const QSize card : {QSize(64, 48), QSize(200, 150)}) {
        // 128x96 covers the card of 64x48 but not that of 200x150, which needs the large one.
        EXPECT_FALSE(Thumbnails->Find(Photo, std::stoll(MTime), std::stoll(Size), card).isNull()) << card.width();
        const auto next = LoadPicture(std::make_shared<TPictureStore>(TPictureStore::kDefaultBudget, Thumbnails), "foto.jpg");
        ASSERT_TRUE(fixtures::Rendered(*next, card)) << card.width();
        // Neither thumbnail has this size itself; they carry it in their width and height texts.
        EXPECT_EQ(next->PixelSize(), QSize(640, 480)) << card.width();
    }
}

TEST_F(SharedThumbnailsTest, APhotoNotReadWholeLeavesNoThumbnail)
{
    // A download broken off: its card fails, and no thumbnail of the half photo is written.
    const std::string whole = fixtures::Jpeg(fixtures::Pattern(640, 480, Qt::darkGreen));
    Dir.Write("halb.jpg", whole.substr(0, whole.size() / 2));
    EXPECT_THROW(fixtures::Rendered(*LoadPicture(Store, "halb.jpg"), QSize(64, 48)), EPictureFailure);
    // Hidden files count too, so a temporary file with a leading dot would be noticed. A folder
    // that was never made lists as empty and passes.
    for (const char* folder : {"cache/thumbnails/normal", "cache/thumbnails/large"})
        EXPECT_TRUE(QDir(QString::fromStdString(Dir.Path(folder))).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << folder;
}

TEST_F(SharedThumbnailsTest, ACacheThatCannotTakeTheThumbnailChangesNothingForThePlayer)
{
    const struct {
        const char* Name;
        bool Full;
    } cases[] = {{"a file where the folder should be", false}, {"a full disk", true}};
    for (const auto& c : cases) {
        QDir(QString::fromStdString(Dir.Path("cache"))).removeRecursively();
        if (!c.Full)
            Dir.Write("cache", "kein Ordner");
        // Declared outside the block below, so the picture outlives the size limit and can be
        // checked without it.
        std::shared_ptr<const QImage> rendered;
        {
            // RLIM_INFINITY leaves the other row unrestricted. The braces end the object's life
            // before the checks run.
            const TFileSizeLimit full(c.Full ? 100 : RLIM_INFINITY);
            rendered = fixtures::Rendered(*LoadPicture(std::make_shared<TPictureStore>(TPictureStore::kDefaultBudget, Thumbnails), "foto.jpg"),
                                          QSize(64, 48));
        }
        ASSERT_TRUE(rendered) << c.Name;
        // Green shows that the photo itself was drawn; a black or magenta card would fail here.
        EXPECT_EQ(QColor(rendered->pixel(2, 2)).green() > 60, true) << c.Name;
        // Nothing half written is left for a file manager to trip over.
        for (const char* folder : {"cache/thumbnails/normal", "cache/thumbnails/large"}) {
            // A folder that does not exist is as good as one without files.
            const QDir written(QString::fromStdString(Dir.Path(folder)));
            EXPECT_TRUE(!written.exists() || written.entryList(QDir::Files).isEmpty()) << c.Name << folder;
        }
    }
}

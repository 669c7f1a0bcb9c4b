// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace pellarino {
class TPicture;
}

// Picture files made in memory for the tests and benchmarks; none is copied from elsewhere.
namespace fixtures {

QImage Pattern(int width, int height, QColor colour);
// Writes bytes to a file, replacing it; false when that fails.
bool WriteFile(const QString& path, const std::string& bytes);
std::string Jpeg(const QImage& image, int quality = 85);
std::string Bmp(const QImage& image);
// The image written by Qt's writer of that format ("png", "gif", "tiff", "webp"); transparency
// is kept where the format carries it.
std::string Encoded(const QImage& image, const char* format);
// A HEIC (HEVC) or AVIF (AV1) photo made with libheif's encoders; an orientation (1 to 8, as in
// EXIF) is stored as the container's own turn and mirroring (irot, imir).
std::string Heif(const QImage& image, bool avif = false, int orientation = 1, const QImage* thumbnail = nullptr);
std::string Gif(const QImage& image);
// A PNG whose header declares the given size, with no picture data after it.
std::string PngDeclaring(int width, int height);
std::string Ico(const QImage& image);
// An icon holding several images, one directory entry each, in the order given.
std::string Ico(const std::vector<QImage>& images);
// A minimal enhanced metafile: header, a brush and the rectangles, end of file.
std::string Emf(int rectangles = 1);
// An enhanced metafile holding one picture (a bitmap record marked as PNG) over its whole frame,
// of the given size; its bytes need not be a PNG's.
std::string EmfWithPicture(const std::string& picture, int width, int height);
// A minimal placeable Windows metafile: header, one rectangle, end of file.
std::string Wmf(const std::string& text = {}, int rectangles = 1);
// A JPEG whose header is sound but whose scan names a Huffman table that does not exist, so
// libjpeg fails only when the picture data is decoded.
// A progressive JPEG whose last scan is repeated extraScans more times.
std::string ProgressiveJpeg(const QImage& image, int extraScans = 0);
// A JPEG that carries an EXIF orientation (1 to 8); a damaged EXIF block when asked.
std::string JpegWithExif(const QImage& image, int orientation, bool damaged = false);
// A JPEG whose EXIF data holds thumbnail (stored as given, a JPEG in IFD1) and, in IFD0, the
// photo's orientation; ownOrientation, when not 0, is written into IFD1 as well (which readers
// must not follow). thumbnailBytes, when given, are stored instead of the encoded thumbnail.
std::string JpegWithThumbnail(const QImage& image, const QImage& thumbnail, int orientation = 1, int ownOrientation = 0,
                              const std::string* thumbnailBytes = nullptr);
// A picture whose top left corner is red and top right corner green, on blue: where a viewer
// shows those two corners tells how it was turned.
QImage CornerMarked(int width, int height);
std::string JpegWithDamagedData();
// A JPEG whose frame header declares the given size.
std::string JpegDeclaring(int width, int height);

// A picture stretched to exactly size (device pixels), as a control takes it once its decoding
// is done: decoded now unless a source already covers size. May throw EError.
std::shared_ptr<const QImage> Rendered(const pellarino::TPicture& picture, QSize size);

} // namespace fixtures

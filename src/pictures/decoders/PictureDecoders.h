// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The decoder families behind LoadPicture, one unit each. Only Picture.cpp's format table calls
// them.

#include "Picture.h"
#include "PictureFile.h"

#include <string>
#include <string_view>

namespace pellarino {

// A file being loaded, as the format table hands it to its decoder family.
struct TLoading {
    const TPictureStorePtr& Store;
    const std::string& Path;      // absolute
    const std::string& ShownName; // as the list names it
    TPictureFile& File;
    std::string_view Start;       // the file's first kPictureStartBytes at most
    TPictureKind Kind;
};

// Throws the Cancelled failure once cancel turned true.
void ThrowIfCancelled(const std::atomic<bool>* cancel, const std::string& shownName);
// Throws the TooLarge failure for a picture whose declared size is beyond the program's limit.
void CheckDeclaredSize(long long width, long long height, const std::string& shownName);

// The desktop's shared thumbnail of a photo file as it is now that covers size; null when the
// store keeps no shared thumbnails or none serves.
QImage SharedThumbnail(const TPictureStore& store, const std::string& path, const TPictureFile& file, QSize size);
// Leaves the desktop a thumbnail of a photo decoded whole, where the store keeps shared ones.
void ShareThumbnail(const TPictureStore& store, const std::string& path, const TPictureFile& file, const QImage& whole);

// Notes on a decoded image the size its picture has as shown, where the image is smaller (read
// scaled, or a thumbnail): the texts "Thumb::Image::Width" and "Thumb::Image::Height", as the
// desktop's thumbnails carry them.
void NoteWholeSize(QImage& image, QSize whole);

// JPEG through libjpeg: the header is read now, the picture data when it is drawn.
TPictureRef LoadJpegPicture(const TLoading& loading);
// Bitmaps, icons, PNG, GIF, TIFF and WebP through Qt's image readers.
TPictureRef LoadQtPicture(const TLoading& loading);
// HEIC/HEIF and AVIF through libheif.
TPictureRef LoadHeifPicture(const TLoading& loading);
// EMF and WMF through the converter process.
TPictureRef LoadMetafilePicture(const TLoading& loading);

} // namespace pellarino

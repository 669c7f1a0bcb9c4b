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

// The desktop's shared thumbnail of a photo file as it is now that covers size; null when the
// store keeps no shared thumbnails or none serves.
QImage SharedThumbnail(const TPictureStore& store, const std::string& path, const TPictureFile& file, QSize size);
// Leaves the desktop a thumbnail of a photo decoded whole (shown), of its own size whole, where
// the store keeps shared ones.
void ShareThumbnail(const TPictureStore& store, const std::string& path, const TPictureFile& file, const QImage& shown, QSize whole);

// JPEG, bitmaps, icons, PNG, GIF, TIFF, WebP, HEIC/HEIF and AVIF: decoded by the decoders
// (see PictureDecoding.h) when drawn.
TPictureRef LoadDecodedPicture(const TLoading& loading);
// EMF and WMF through the converter process.
TPictureRef LoadMetafilePicture(const TLoading& loading);

} // namespace pellarino

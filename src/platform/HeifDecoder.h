// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

#include <atomic>
#include <string>

namespace pellarino {

// HEIC/HEIF and AVIF photos through libheif, read from an open file descriptor (its position
// is not used). Each call has its own libheif context, so calls on several threads at once
// are safe.

// Whether libheif could be loaded; it is loaded when first asked for (here or below).
bool HeifAvailable();

// The primary image's size as shown (rotation applied), from the file's boxes only: the
// compressed picture data is not read. Gives false, with libheif's text, when the file is no
// HEIF it can read.
bool ReadHeifSize(int fd, long long fileSize, int& width, int& height, std::string& error);

// The primary image decoded whole, turned and mirrored as the file says, in
// Format_ARGB32_Premultiplied. libheif decodes only whole pictures; cancel is looked at before
// and after. Null with libheif's text in error on failure; null with error empty when called off.
QImage DecodeHeif(int fd, long long fileSize, const std::atomic<bool>* cancel, std::string& error);

} // namespace pellarino

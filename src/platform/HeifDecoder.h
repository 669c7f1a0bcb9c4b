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

// The primary image decoded whole, turned and mirrored as the file says, in
// Format_ARGB32_Premultiplied. Its size as shown (width, height) is read from the file's boxes
// first, and a picture beyond the program's limit is not decoded (error "too large"). libheif
// decodes only whole pictures; cancel is looked at before and after. Null with libheif's text in
// error on failure; null with error empty when called off. Reading the boxes takes libheif tens of
// milliseconds for a large photo, so this never runs on the window's thread.
QImage DecodeHeif(int fd, long long fileSize, const std::atomic<bool>* cancel, std::string& error, int& width, int& height);

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What is asked of the decoders about one open picture file, and what they answer: the one
// interface between the game, which opens the file and tells its kind from its first bytes,
// and the code that parses it (in the decoder helper, pellarino-decoder).

#include "PictureFailure.h"
#include "PictureFormats.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <optional>
#include <string>

namespace pellarino {

struct TDecodeTask {
    // The picture decoded at about Target (as shown), with its header checked first: its
    // declared size within the program's limit, its data sound. Or a desktop's shared
    // thumbnail (a PNG) of a photo, taken only when it belongs to the photo as it is now.
    enum class TStep : std::uint8_t { Picture, SharedThumbnail };
    TStep Step = TStep::Picture;
    TPictureKind Kind = TPictureKind::Jpeg;
    QSize Target;
    // The picture comes back with its longer side at least this long where it has that many
    // pixels (for the shared thumbnail the game writes of it); else at most about twice Target.
    int WholeLongerSide = 0;
    // SharedThumbnail: the photo's URI, modification time (seconds) and size in bytes.
    std::string Uri;
    long long Modified = 0;
    long long FileSize = 0;
};

struct TDecodeAnswer {
    // Why there is no picture; its ShownName is the game's to fill in. A shared thumbnail that
    // does not belong to the photo is no failure: the answer is just empty.
    std::optional<TPictureFailure> Failure;
    // Format_RGB32 or Format_ARGB32_Premultiplied.
    QImage Image;
    // The picture's own size as shown (the image may be smaller: read scaled, or a thumbnail).
    QSize Whole;
    // A thumbnail inside the file was decoded, not the picture.
    bool FromThumbnail = false;
};

// Runs a task on an open file (its position is not used; size is its length in bytes). Treats
// the file as hostile: every failure comes back in the answer, none is thrown. cancel stops it
// soon after it turns true, where the decoder allows (the answer is then the Cancelled failure).
TDecodeAnswer RunDecodeTask(int fd, long long size, const TDecodeTask& task, const std::atomic<bool>* cancel);

// The size the game keeps of a picture decoded at image's size: twice Target, covering it with
// the proportions kept, and its longer side at least WholeLongerSide; image itself where that is
// hardly smaller.
QSize KeptSize(QSize image, const TDecodeTask& task);

// Loads what a decoder needs before any file is read (Qt's image-format plugins, libheif), so
// a sandboxed process that may open no files any more still decodes every kind.
void PrepareDecoders();

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Limits.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <string>
#include <string_view>

namespace pellarino {

// A loaded picture. Loading has opened the file and read its header; the picture data is
// decoded when a control asks for it at the size it draws at. Renders of the same unchanged
// file at the same size are shared between all controls that show them.
class TPicture {
public:
    virtual ~TPicture() = default;

    // The picture stretched to exactly size (device pixels). May throw EError.
    std::shared_ptr<const QImage> Rendered(QSize size) const;

    const std::string& ShownName() const { return FShownName; }

protected:
    TPicture(std::string localPath, std::string shownName, std::string identity)
        : FLocalPath(std::move(localPath)), FShownName(std::move(shownName)), FIdentity(std::move(identity)) {}

    virtual QImage Decode(QSize size) const = 0;

    std::string FLocalPath;
    std::string FShownName;

private:
    std::string FIdentity; // path, file size and modification time as seen at load
};

using TPictureRef = std::shared_ptr<const TPicture>;

// Loads a picture for a picture control. The path is as it stands in the list file (or as the
// open-picture dialog returned it); the decoder follows the file name's extension.
// Fails with "Datei %s kann nicht geöffnet werden", "Unbekannte Bilddateierweiterung (.%s)",
// "JPEG-Fehler #%d" or a message on damaged or oversized pictures.
TPictureRef LoadPicture(std::string_view storedPath);

// A picture already in memory, such as one stored inside the program.
TPictureRef PictureFromImage(const QImage& image);

// How long a metafile may take to convert before it is given up.
inline constexpr int kMetafileTimeoutMs = 5000;

} // namespace pellarino

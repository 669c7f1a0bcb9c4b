// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QSize>

#include <string>

namespace pellarino {

// The small pictures desktops keep of a user's photos, shared by file managers and viewers (the
// freedesktop.org thumbnail standard): PNGs under <cache>/thumbnails/{normal,large,x-large,
// xx-large}, named by the MD5 of the photo's file:// URI and carrying that URI and the photo's
// modification time (and size) as text. Outside input like any picture: only a regular file
// of a thumbnail's size is read.
//
// Threads: Find and Write are called on the decode workers, several at once; they share nothing
// but the folder, and a thumbnail is written under a name of its own and then renamed.
class TSharedThumbnails {
public:
    // folder: the thumbnails folder itself, such as ~/.cache/thumbnails.
    explicit TSharedThumbnails(std::string folder) : FFolder(std::move(folder)) {}

    // $XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails; empty when neither is known, and on
    // Windows, which keeps no such folder.
    static std::string UserFolder();
    // The photo's URI as GLib writes it (GNOME, Xfce) and as Qt writes it (KDE); they differ for
    // characters such as [ ] ; and so name different files.
    static std::string GlibUri(const std::string& absolutePath);
    static std::string QtUri(const std::string& absolutePath);

    // The smallest thumbnail of the photo that covers target (as shown) and belongs to the file
    // as it is now (URI, modification time in seconds and, where given, size); null when none.
    QImage Find(const std::string& absolutePath, long long modified, long long size, QSize target) const;
    // The longer side of the larger of the thumbnails Write writes ("large").
    static constexpr int kWrittenSide = 256;

    // Writes the "normal" and the "large" thumbnail of a photo decoded whole (shown: the photo as
    // shown, at least kWrittenSide pixels on its longer side, else nothing is written; whole: the
    // photo's own size as shown, which the thumbnails tell). The small cards of a large board
    // read the normal one, a quarter of the large. A folder that cannot be written changes nothing.
    void Write(const std::string& absolutePath, long long modified, long long size, const QImage& shown, QSize whole) const;

    const std::string& Folder() const { return FFolder; }

private:
    std::string FFolder;
};

} // namespace pellarino

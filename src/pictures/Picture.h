// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Limits.h"
#include "PictureFailure.h"
#include "PictureStore.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pellarino {

// A loaded picture. Loading has opened the file and told its kind from its first bytes; its
// header and its data are read later, by the decoders (PictureDecoding.h), at about the size it
// is drawn at: once per unchanged file into a source, from
// which every control showing the file gets its render at its own size. Both are kept in the
// picture store the picture was loaded with.
class TPicture {
public:
    virtual ~TPicture() = default;

    // How a render fills its size: stretched over it (the proportions not kept), or covering it
    // with the proportions kept, centred and cut at the edges.
    enum class TFit { Stretch, Cover };
    // The same, but only from a source already decoded: null when none covers size. Cheap.
    std::shared_ptr<const QImage> RenderedFromSource(QSize size, TFit fit = TFit::Stretch) const;
    // Decodes the source for drawing at size (at least as large as the source before) and keeps
    // it in the store. Safe on any thread. Throws EPictureFailure; its kind is Cancelled once
    // cancel turned true.
    std::shared_ptr<const QImage> DecodeSource(QSize size, const std::atomic<bool>* cancel = nullptr) const;

    // The picture's own size as decoded (oriented as shown), once it has been decoded; until then
    // an invalid size. For controls that keep the proportions.
    QSize NaturalSize() const;
    // The picture's own size in pixels, as shown, once it has been decoded (even when it was
    // decoded scaled, or from a thumbnail that tells it); until then an invalid size.
    QSize PixelSize() const;

    const std::string& ShownName() const { return FShownName; }
    // The file as loaded: its absolute path, size, modification time and inode. Workers open the
    // file by its absolute path, so the current folder may change meanwhile.
    const std::string& Identity() const { return FIdentity; }
    const std::string& Path() const { return FPath; }

protected:
    TPicture(TPictureStorePtr store, std::string path, std::string shownName, std::string identity)
        : FStore(std::move(store)), FPath(std::move(path)), FShownName(std::move(shownName)), FIdentity(std::move(identity)) {}

    // The picture at least as large as size where the file allows, or as stored. Throws
    // EPictureFailure.
    virtual QImage Decode(QSize size, const std::atomic<bool>* cancel) const = 0;
    // Notes the picture's own size as shown, where Decode gave a smaller image (read scaled, or
    // a thumbnail).
    void NoteWholeSize(QSize whole) const;

    const TPictureStorePtr FStore;
    const std::string FPath;
    const std::string FShownName;

private:
    const std::string FIdentity;
    // Width and height of the last decoding, packed so any thread may write and read them.
    mutable std::atomic<std::uint64_t> FNatural{0};
    mutable std::atomic<std::uint64_t> FPixels{0};
};

using TPictureRef = std::shared_ptr<const TPicture>;

// Loads a picture for a picture control, keeping what it decodes in store. The path is as it
// stands in the list file (or as the open-picture dialog returned it). The content decides the
// decoder where it carries a known signature; a file without one is read as its name's
// extension says. Throws EPictureFailure: "Datei %s kann nicht geöffnet werden",
// "Unbekannte Bilddateierweiterung (.%s)", or that of a metafile or a HEIF file that is none.
// Everything else a file may do wrong ("JPEG-Fehler #%d", damaged or oversized pictures) is
// found when the picture is decoded, and thrown from DecodeSource.
TPictureRef LoadPicture(const TPictureStorePtr& store, std::string_view storedPath);
// Where LoadPicture finds a stored path's file: an absolute path, against the current folder now.
std::string PicturePath(std::string_view storedPath);
// LoadPicture for a file already found with PicturePath, so safe on any thread.
TPictureRef LoadPicture(const TPictureStorePtr& store, std::string_view storedPath, const std::string& path);

// How much of a file's start is read to tell its kind: its signature, a metafile's header, a
// HEIF file's brands.
inline constexpr std::size_t kPictureStartBytes = 4096;

// A picture already in memory, such as one stored inside the program.
TPictureRef PictureFromImage(const TPictureStorePtr& store, const QImage& image);
// A picture file's bytes in memory (a JPEG stored inside the program, say), decoded when drawn
// as a file of that kind is.
TPictureRef PictureFromBytes(const TPictureStorePtr& store, std::string bytes, TPictureKind kind, std::string shownName);

} // namespace pellarino

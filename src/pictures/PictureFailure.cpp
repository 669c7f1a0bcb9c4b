// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureFailure.h"

#include "Text.h"

namespace pellarino {

namespace {

// The sort of failure the last-resort report names: the kind of error each message is raised as.
std::string ErrorKindOf(const TPictureFailure& failure)
{
    // A detail with no case of its own is raised as EInvalidGraphic, so a new one lands there
    // unless it is added here. The detail decides, not the Kind: TooManyScans counts as EJPEG
    // although its kind is TooLarge.
    switch (failure.Detail) {
    case TFailureDetail::CannotOpen: return "EFOpenError";
    case TFailureDetail::JpegError:
    case TFailureDetail::TooManyScans: return "EJPEG";
    default: return "EInvalidGraphic";
    }
}

// "„Bilder\Foto.heic“ (HEIC-Bild)": the picture and its kind, as a parent knows them.
std::string NamedWithKind(const TPictureFailure& failure)
{
    // The first entry with the failure's format gives the description; where none has it, the name
    // stands alone in its quotes.
    for (const TPictureType& type : PictureTypes())
        if (type.Kind == failure.Format)
            return "„" + failure.ShownName + "“ (" + type.Description + ")";
    return "„" + failure.ShownName + "“";
}

} // namespace

// Each detail returns its own sentence except Other, which leaves the switch for the fallback at
// the end. The switch has no default, so a compiler can warn when a new detail lacks a case.
std::string FailureMessage(const TPictureFailure& failure)
{
    const std::string& name = failure.ShownName;
    switch (failure.Detail) {
    case TFailureDetail::CannotOpen: return FormatMessage("Datei %s kann nicht geöffnet werden", name);
    // The dot comes from the format, so Text holds the extension without one: "xyz" gives
    // "(.xyz)".
    case TFailureDetail::UnknownExtension: return FormatMessage("Unbekannte Bilddateierweiterung (.%s)", failure.Text);
    case TFailureDetail::InvalidData: return InvalidPictureMessage(failure.Format, name);
    case TFailureDetail::JpegError: return FormatMessage("JPEG-Fehler #%d", failure.Code);
    case TFailureDetail::InvalidMetafile: return "Metadatei ist ungültig";
    // TPictureFailure::TooManyPixels leaves ShownName empty, so the name has to be filled in
    // before the message is made, or the sentence has a gap where it belongs.
    case TFailureDetail::TooManyPixels:
        return "Das Bild " + name + " ist mit " + std::to_string(failure.Width) + " × " + std::to_string(failure.Height) +
               " Bildpunkten zu groß";
    case TFailureDetail::TooManyScans: return "Das Bild " + name + " hat zu viele Durchläufe und wird nicht gezeigt";
    case TFailureDetail::MetafileTooComplex: return "Die Metadatei " + name + " ist zu umfangreich";
    case TFailureDetail::MetafileTooSlow: return "Die Metadatei " + name + " lässt sich nicht in angemessener Zeit lesen";
    case TFailureDetail::TooSlow: return "Das Bild " + name + " lässt sich nicht in angemessener Zeit lesen";
    case TFailureDetail::NoHeifLibrary:
        return "Das Bild " + NamedWithKind(failure) + " kann nicht gezeigt werden: die Bibliothek libheif fehlt";
    case TFailureDetail::NoDecoderHelper:
        return "Das Bild " + NamedWithKind(failure) + " kann nicht gezeigt werden: das Programm pellarino-decoder fehlt";
    case TFailureDetail::HelperNotStarted:
        return "Das Bild " + NamedWithKind(failure) + " kann nicht gezeigt werden: das Programm pellarino-decoder lässt sich nicht starten";
    case TFailureDetail::NoMetafileConverter:
        return "Metadateien können nicht gezeigt werden: das Programm pellarino-metafile fehlt";
    case TFailureDetail::NoImageReader:
        return "Das Bild " + NamedWithKind(failure) + " kann nicht gezeigt werden: der Bildleser für dieses Format fehlt";
    case TFailureDetail::NoSystemCodec:
        // Only HEIF names the packages to install; other kinds get the general sentence below.
        if (failure.Format == TPictureKind::Heif)
            return "Das Bild " + NamedWithKind(failure) +
                   " kann nicht gezeigt werden: Windows fehlen dafür die „HEIF-Bilderweiterungen“ und die "
                   "„HEVC-Videoerweiterungen“ aus dem Microsoft Store";
        return "Das Bild " + NamedWithKind(failure) + " kann nicht gezeigt werden: dem System fehlt der Bildleser für dieses Format";
    case TFailureDetail::Cancelled: return "Das Zeichnen des Bildes " + name + " wurde abgebrochen";
    case TFailureDetail::Other: break;
    }
    // A given Text is shown as it stands, with no name added, so it must be a full message by
    // itself.
    return failure.Text.empty() ? "Das Bild " + name + " lässt sich nicht zeigen" : failure.Text;
}

// The base is built before FFailure, so both calls read the failure before it is moved from. The
// message is fixed here: a name filled in later needs a new exception.
EPictureFailure::EPictureFailure(TPictureFailure failure)
    : EError(ErrorKindOf(failure), FailureMessage(failure)), FFailure(std::move(failure))
{
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Errors.h"
#include "PictureFormats.h"

#include <string>
#include <utility>

namespace pellarino {

// Why a picture cannot be shown, as the decoders find it. The German text a parent reads is made
// from it in one place (FailureMessage).
enum class TFailureKind {
    Unreadable,     // the file cannot be opened or read, or its name says no picture
    Damaged,        // its data is not that of a picture, or broken
    TooLarge,       // beyond what the program draws in a reasonable time and memory
    LibraryMissing, // a library or helper program for the kind is not installed
    Cancelled,      // the decoding was called off; never reported
};

// The detail within a kind: what the message says.
enum class TFailureDetail {
    CannotOpen,         // Unreadable
    UnknownExtension,   // Unreadable; Text: the extension
    InvalidData,        // Damaged; Format says which kind
    JpegError,          // Damaged; Code: libjpeg's message code
    InvalidMetafile,    // Damaged
    TooManyPixels,      // TooLarge; Width, Height
    TooManyScans,       // TooLarge
    MetafileTooComplex, // TooLarge
    MetafileTooSlow,    // TooLarge
    TooSlow,            // TooLarge: its decoding ran past its time
    NoHeifLibrary,      // LibraryMissing
    NoMetafileConverter,// LibraryMissing
    NoDecoderHelper,    // LibraryMissing
    HelperNotStarted,   // LibraryMissing: the helper is there, but does not start (or not with its restrictions)
    NoImageReader,      // LibraryMissing; Format says which kind (Qt's reader of it is not installed)
    NoSystemCodec,      // LibraryMissing; Format says which kind (the system's codec for it is not installed)
    Cancelled,          // Cancelled
    Other,              // Text: what failed, as it was told (a program fault, not the file's)
};

struct TPictureFailure {
    TFailureKind Kind = TFailureKind::Damaged;
    TFailureDetail Detail = TFailureDetail::InvalidData;
    std::string ShownName;                  // the file as the list names it
    TPictureKind Format = TPictureKind::Jpeg;
    long long Width = 0;
    long long Height = 0;
    int Code = 0;
    std::string Text;

    static TPictureFailure Of(TFailureKind kind, TFailureDetail detail, std::string shownName)
    {
        TPictureFailure failure;
        failure.Kind = kind;
        failure.Detail = detail;
        failure.ShownName = std::move(shownName);
        return failure;
    }
    static TPictureFailure CannotOpen(std::string shownName)
    {
        return Of(TFailureKind::Unreadable, TFailureDetail::CannotOpen, std::move(shownName));
    }
    static TPictureFailure LibraryMissing(TFailureDetail detail, TPictureKind format)
    {
        TPictureFailure failure = Of(TFailureKind::LibraryMissing, detail, {});
        failure.Format = format;
        return failure;
    }
    // A picture whose declared size is beyond the program's limit.
    static TPictureFailure TooManyPixels(long long width, long long height)
    {
        TPictureFailure failure = Of(TFailureKind::TooLarge, TFailureDetail::TooManyPixels, {});
        failure.Width = width;
        failure.Height = height;
        return failure;
    }
    static TPictureFailure Invalid(TPictureKind format, std::string shownName)
    {
        TPictureFailure failure = Of(TFailureKind::Damaged, TFailureDetail::InvalidData, std::move(shownName));
        failure.Format = format;
        return failure;
    }
};

// The message a parent reads: "Datei Bilder\Hund.jpg kann nicht geöffnet werden", "JPEG-Fehler #53",
// "Das Bild riesig.bmp ist mit 8200 × 8200 Bildpunkten zu groß", ...
std::string FailureMessage(const TPictureFailure& failure);

// A picture that failed, thrown where the failure is found and caught where it is reported. It
// is an EError like every failure, with the message made from the failure.
class EPictureFailure : public EError {
public:
    explicit EPictureFailure(TPictureFailure failure);
    const TPictureFailure& Failure() const { return FFailure; }

private:
    TPictureFailure FFailure;
};

} // namespace pellarino

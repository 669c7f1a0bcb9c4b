// SPDX-License-Identifier: GPL-2.0-or-later
// pellarino-metafile: draws one metafile for the game, which starts it beside itself.
//   pellarino-metafile emf|wmf WIDTH HEIGHT  <metafile  >answer
// The metafile is converted to SVG (libemf2svg, libwmf) and the SVG drawn on white at
// WIDTH × HEIGHT (Qt SVG; a picture embedded in the metafile is decoded here too), all inside
// the sandbox (see ConverterSandbox.h): the game parses nothing of it. The answer is the decoder
// helpers' (DecoderWire.h) with the pixels behind it: exit code 0 with the picture or a failure
// the metafile has, 1 when it is refused. It ends without running any exit handlers of the
// libraries.
#include "ConverterSandbox.h"
#include "DecoderWire.h"
#include "Limits.h"
#include "MetafileToSvg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool ReadAll(int fd, std::string& bytes, std::size_t limit)
{
    char buffer[65536];
    for (;;) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (bytes.size() + static_cast<std::size_t>(n) > limit)
            return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int Side(const char* text)
{
    int value = 0;
    const auto end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end ? value : 0;
}

// The drawing of a converted metafile is bounded by the number of its elements: far beyond any
// clip art, yet drawn on a card in well under a second.
std::size_t SvgElementCount(const std::string& svg)
{
    std::size_t count = 0;
    for (std::size_t i = svg.find('<'); i != std::string::npos && i + 1 < svg.size(); i = svg.find('<', i + 1))
        if (std::isalpha(static_cast<unsigned char>(svg[i + 1])))
            ++count;
    return count;
}

pellarino::TDecodeAnswer Failed(pellarino::TFailureKind kind, pellarino::TFailureDetail detail)
{
    pellarino::TDecodeAnswer answer;
    answer.Failure = pellarino::TPictureFailure::Of(kind, detail, {});
    return answer;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pellarino;
    if (argc != 4 || (std::strcmp(argv[1], "emf") != 0 && std::strcmp(argv[1], "wmf") != 0))
        std::_Exit(2);
    const int width = Side(argv[2]);
    const int height = Side(argv[3]);
    if (width <= 0 || height <= 0 || !WithinPixelLimit(width, height))
        std::_Exit(2);
    // Text is drawn with the system's fonts, on no display; Qt's own event dispatcher in every
    // thread, not GLib's, which makes more of the system than the sandbox allows.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_NO_GLIB", "1", 1);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // The fonts (fontconfig's files and the fonts themselves) and Qt's image readers are found
    // and read inside the sandbox when a drawing needs them, and only then: most metafiles have
    // no text and no picture inside.
    if (!EnterConverterSandbox())
        std::_Exit(1);
    std::string metafile;
    if (!ReadAll(STDIN_FILENO, metafile, static_cast<std::size_t>(kMaxPictureBytes)))
        std::_Exit(1);
    std::string svg;
    if (!(std::strcmp(argv[1], "emf") == 0 ? EmfToSvg(metafile, svg) : WmfToSvg(metafile, svg)))
        std::_Exit(1);
    TDecodeAnswer answer;
    if (SvgElementCount(svg) > kMaxMetafileElements) {
        answer = Failed(TFailureKind::TooLarge, TFailureDetail::MetafileTooComplex);
    } else if (QSvgRenderer renderer(QByteArray::fromStdString(svg)); !renderer.isValid()) {
        answer = Failed(TFailureKind::Damaged, TFailureDetail::InvalidMetafile);
    } else {
        QImage image(width, height, QImage::Format_RGB32);
        if (image.isNull())
            std::_Exit(1);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, width, height));
        painter.end();
        answer.Image = std::move(image);
        answer.Whole = answer.Image.size();
    }
    // _Exit: the libraries' own clean-up, and a sanitizer's leak check, are of no use here.
    std::_Exit(WriteAll(STDOUT_FILENO, wire::AnswerWithPixels(answer)) ? 0 : 1);
}

// SPDX-License-Identifier: GPL-2.0-or-later
#include "BenchSupport.h"

#include "DecoderHelper.h"
#include "MetafileConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <jpeglib.h>
#include <random>

namespace bench {

namespace {

#ifdef PELLARINO_DECODER_HELPER
// The benchmarks run from a folder of their own: the helpers of this build decode and draw their
// pictures.
const bool gHelperNamed = [] {
    // As the initializer of a namespace constant, this runs during static initialization, so main
    // needs no call for it.
    pellarino::SetDecoderHelperPath(PELLARINO_DECODER_HELPER);
    pellarino::SetMetafileConverterPath(PELLARINO_METAFILE_CONVERTER);
    return true;
}();
#endif

// Base has to stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, which
// error_exit casts to TErrors to reach Jump.
struct TErrors {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

} // namespace

void DecodeEighth(const QString& path)
{
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "rb");
    jpeg_decompress_struct info;
    TErrors errors;
    info.err = jpeg_std_error(&errors.Base);
    // libjpeg's own error_exit ends the process, and a replacement must not return to the library,
    // so this one jumps to the setjmp below. That then yields 1, which skips the decoding and goes
    // on to the cleanup.
    errors.Base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<TErrors*>(c->err)->Jump, 1); };
    jpeg_create_decompress(&info);
    if (setjmp(errors.Jump) == 0) {
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        // The scale and colour space are set between these two calls because jpeg_read_header
        // fills in defaults and jpeg_start_decompress fixes the output size. A 3000 x 2000 photo
        // comes out as 375 x 250.
        info.scale_num = 1;
        info.scale_denom = 8;
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        // output_width is final only after jpeg_start_decompress; at four bytes per BGRX pixel,
        // 375 pixels need 1500 bytes.
        std::vector<JSAMPLE> row(info.output_width * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[] = {row.data()};
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
}

void QuietOffscreenPlatform()
{
    // Replaces the handler for the whole process. Other messages go to stderr, which keeps stdout
    // for the figures that PeakMemoryKiB parses.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.contains(QStringLiteral("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

// A figure (VmHWM, VmRSS) of a process and of its children, each as /proc tells it, summed:
// of the process itself when withSelf, else of its children only.
long StatusSumKiB(qint64 parent, const QByteArray& field, bool withSelf)
{
    long sum = 0;
    const QByteArray parentPid = QByteArray::number(parent);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        // Folders without a status file and processes gone since the listing are skipped.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        long value = 0;
        // Matches the process itself or, by its PPid line below, a direct child; grandchildren are
        // not counted. The value is added only after the whole file is read, so the order of its
        // lines does not matter.
        bool counted = withSelf && pid.toLatin1() == parentPid;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                counted = counted || line.mid(5).trimmed() == parentPid;
            else if (line.startsWith(field + ':'))
                value = line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
        }
        if (counted)
            sum += value;
    }
    return sum;
}

// The peaks of this process's children (its decoder helpers, still running), summed.
long ChildrenPeakKiB()
{
    return StatusSumKiB(QCoreApplication::applicationPid(), "VmHWM", false);
}

void ReportPeakMemory(long startKiB)
{
    // This process's own peak, as /proc tells it: getrusage's would also count the memory of the
    // process this one was forked from, before it ran this program.
    std::printf("%ld %ld\n", SelfStatusKiB("VmHWM:") - startKiB, ChildrenPeakKiB());
}

long PeakMemoryKiB(const QStringList& arguments, long* helpersKiB, long* togetherKiB)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForStarted())
        return -1;
    long together = 0;
    QElapsedTimer clock;
    clock.start();
    // The wait doubles as the sampling interval: each time it runs out, the current VmRSS of the
    // run and its children is summed and the largest sum kept.
    while (!process.waitForFinished(10)) {
        // Gives up after ten minutes; the QProcess destructor then kills the run.
        if (clock.elapsed() > 600000)
            return -1;
        together = std::max(together, StatusSumKiB(process.processId(), "VmRSS", true));
    }
    if (togetherKiB)
        *togetherKiB = together;
    // Reads the line ReportPeakMemory prints: "51200 20480" gives 51200 as the result and 20480
    // for the helpers. A missing figure reads as 0.
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (helpersKiB)
        *helpersKiB = figures.value(1).toLong();
    return figures.value(0).toLong();
}

QString CacheFolder()
{
    const QString cache = qEnvironmentVariable("PELLARINO_BENCH_CACHE");
    return cache.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache/pellarino-bench") : cache;
}

QImage Photo(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Seeded, so the same arguments give the same picture again within one build.
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-12, 12);
    const int hue = seed * 37 % 360;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The mask wraps instead of clamping: with hue 140, a gradient value of 254 and no
            // noise, 394 becomes 138.
            const int r = (x * 255 / width + noise(random) + hue) & 0xFF;
            const int g = (y * 255 / height + noise(random)) & 0xFF;
            const int b = ((x + y) * 255 / (width + height) + noise(random) + seed * 13) & 0xFF;
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

void TNaiveImage::paintEvent(QPaintEvent*)
{
    if (FPixmap.isNull())
        return;
    QPainter painter(this);
    // Scales the full pixmap anew at every paint and keeps no scaled copy, which is the cost this
    // widget stands for.
    painter.drawPixmap(rect(), FPixmap.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Fills column by column and needs at least cols * rows cards: with 45 rows, column 2, row 3 is
// card 93. Integer division leaves the remainder free at the right and bottom: 1000 / 45 gives 22
// pixels a row and 10 unused.
void LayOut(QWidget* parent, const std::vector<QWidget*>& cards, int cols, int rows)
{
    const int w = parent->width() / cols;
    const int h = parent->height() / rows;
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j)
            cards[static_cast<std::size_t>(i * rows + j)]->setGeometry(i * w, j * h, w, h);
}

} // namespace bench

// SPDX-License-Identifier: GPL-2.0-or-later
// One 4032 x 3024 photo decoded whole on one thread, where no thumbnail serves: the program's way
// (the file loaded and its source decoded for a card of the default 5 x 4 board, a fresh picture
// store each time, no shared thumbnails) against the format's own decoder doing nothing else:
// libheif to interleaved RGB (as heif-convert), libwebp to RGB (as dwebp), libpng through Qt's
// reader, libjpeg at the scale the program decodes at; for JPEG and HEIC also with the desktop's
// thumbnail written, as at a first game start; and a metafile drawn for a card. The photos are
// made once into a cache folder (PELLARINO_BENCH_CACHE, else ~/.cache/pellarino-bench).
#include "BenchReport.h"
#include "BenchSupport.h"
#include "HeapPolicy.h"
#include "Picture.h"
#include "PictureFixtures.h"
#include "SharedThumbnails.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <libheif/heif.h>
#include <webp/decode.h>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pellarino;

namespace {

enum class TFormat { Jpeg, Png, WebP, Heic };
constexpr const char* kExtensions[] = {"jpeg", "png", "webp", "heic"};
const QSize kCard(128, 124); // a card of the default window's 5 x 4 board

QString PhotoPath(TFormat format)
{
    const QString cache = bench::CacheFolder();
    return cache + QStringLiteral("/whole.") + QString::fromLatin1(kExtensions[static_cast<int>(format)]);
}

void MakePhotos()
{
    QImage photo;
    QDir().mkpath(QFileInfo(PhotoPath(TFormat::Jpeg)).path());
    for (const TFormat format : {TFormat::Jpeg, TFormat::Png, TFormat::WebP, TFormat::Heic}) {
        const QString path = PhotoPath(format);
        if (QFileInfo(path).size() > 0)
            continue;
        if (photo.isNull())
            photo = bench::Photo(4032, 3024, 2718);
        const std::string bytes = format == TFormat::Heic ? fixtures::Heif(photo)
                                  : format == TFormat::Jpeg ? fixtures::Jpeg(photo, 90)
                                                            : fixtures::Encoded(photo, kExtensions[static_cast<int>(format)]);
        fixtures::WriteFile(path + QStringLiteral(".part"), bytes);
        QFile::rename(path + QStringLiteral(".part"), path);
    }
}

// share: where the desktop keeps shared thumbnails, the photo's is written each time too.
void Program(benchmark::State& state, TFormat format, bool share)
{
    const std::string path = PhotoPath(format).toStdString();
    QTemporaryDir cache;
    const auto shared = share ? std::make_shared<TSharedThumbnails>(cache.path().toStdString()) : nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(cache.path() + QStringLiteral("/large")).removeRecursively();
        const auto store = std::make_shared<TPictureStore>(TPictureStore::kDefaultBudget, shared);
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadPicture(store, path)->DecodeSource(kCard));
    }
}

QByteArray Bytes(TFormat format)
{
    QFile file(PhotoPath(format));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void Floor(benchmark::State& state, TFormat format)
{
    const QString path = PhotoPath(format);
    for (auto _ : state) {
        switch (format) {
        case TFormat::Jpeg: bench::DecodeEighth(path); break;
        case TFormat::Png: {
            QImageReader reader(path, "png");
            benchmark::DoNotOptimize(reader.read());
            break;
        }
        case TFormat::WebP: {
            const QByteArray bytes = Bytes(format);
            int width = 0, height = 0;
            uint8_t* rgb = WebPDecodeRGB(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), &width, &height);
            benchmark::DoNotOptimize(rgb);
            WebPFree(rgb);
            break;
        }
        case TFormat::Heic: {
            heif_context* context = heif_context_alloc();
            heif_context_read_from_file(context, path.toLocal8Bit().constData(), nullptr);
            heif_image_handle* handle = nullptr;
            heif_context_get_primary_image_handle(context, &handle);
            heif_image* image = nullptr;
            heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
            benchmark::DoNotOptimize(image);
            heif_image_release(image);
            heif_image_handle_release(handle);
            heif_context_free(context);
            break;
        }
        }
    }
}

// A metafile on a card (200 rectangles, and a text in the WMF): converted and drawn in the
// converter process, a fresh picture store each time, as a card's first turn.
void Metafile(benchmark::State& state, bool enhanced)
{
    QTemporaryDir dir;
    const QString path = dir.path() + (enhanced ? QStringLiteral("/bild.emf") : QStringLiteral("/bild.wmf"));
    fixtures::WriteFile(path, enhanced ? fixtures::Emf(200) : fixtures::Wmf("Hallo Welt", 200));
    for (auto _ : state) {
        const auto store = std::make_shared<TPictureStore>();
        benchmark::DoNotOptimize(LoadPicture(store, path.toStdString())->DecodeSource(kCard));
    }
}

} // namespace

BENCHMARK_CAPTURE(Program, jpeg, TFormat::Jpeg, false)->Name("Program/jpeg")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(Floor, jpeg, TFormat::Jpeg)->Name("Floor/jpeg")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(Program, png, TFormat::Png, false)->Name("Program/png")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Floor, png, TFormat::Png)->Name("Floor/png")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Program, webp, TFormat::WebP, false)->Name("Program/webp")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Floor, webp, TFormat::WebP)->Name("Floor/webp")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Program, heic, TFormat::Heic, false)->Name("Program/heic")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Floor, heic, TFormat::Heic)->Name("Floor/heic")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Program, jpeg_sharing, TFormat::Jpeg, true)->Name("Sharing/jpeg")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(Program, heic_sharing, TFormat::Heic, true)->Name("Sharing/heic")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Metafile, emf, true)->Name("Metafile/emf")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(Metafile, wmf, false)->Name("Metafile/wmf")->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    ReturnLargeBlocksAtOnce(); // as the program does, for both ways
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::fprintf(stderr, "making the photos (once) ...\n");
    MakePhotos();
    heif_init(nullptr);
    benchmark::Initialize(&argc, argv);
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\none 4032 x 3024 photo decoded whole for a 5 x 4 card, one thread (target: the program no slower than the "
                "format's own decoder)\n");
    for (const char* format : kExtensions) {
        const double program = reporter.Ms(std::string("Program/") + format), floor = reporter.Ms(std::string("Floor/") + format);
        std::printf("  %-5s program %7.1f ms, own decoder %7.1f ms, ratio %.2f\n", format, program, floor, floor > 0 ? program / floor : 0);
    }
    for (const char* format : {"jpeg", "heic"})
        std::printf("  %-5s with the desktop's thumbnail written as well: %7.1f ms\n", format, reporter.Ms(std::string("Sharing/") + format));
    return 0;
}

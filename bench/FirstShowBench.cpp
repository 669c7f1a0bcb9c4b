// SPDX-License-Identifier: GPL-2.0-or-later
// A click on a card until its photo is painted, the first time the photo is shown, through the
// real main window on Qt's offscreen platform: 5 x 4 cards of 4032 x 3024 photos (ten of them,
// each file decoded on its own) at the default window size, a fresh window and picture store
// each time. For JPEG and HEIC with a thumbnail inside the file; for JPEG, PNG, WebP and HEIC
// without one, once the deal's work ahead is done (as three seconds after the deal) and right
// after the deal, once the backs are drawn, as the child clicks at once. The photos are made once into a cache folder
// (PELLARINO_BENCH_CACHE, else ~/.cache/pellarino-bench), as encoding them takes a while.
#include "BenchSupport.h"
#include "CardBoard.h"
#include "HeapPolicy.h"
#include "Memory.h"
#include "PictureFixtures.h"
#include "RegFileStore.h"
#include "ServiceFakes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pellarino;

namespace {

const QSize kPhoto(4032, 3024);
constexpr int kPictures = 10;
QString gDir;
TQuickPause gPause;

enum class TKind { Jpeg, JpegThumbnail, Heic, HeicThumbnail, Png, WebP };
// When the card is clicked: once the work ahead is done, or once the backs are drawn after the deal.
enum class TWhen { AheadDone, RightAfterDeal };

QString CacheFile(TKind kind)
{
    const QString cache = bench::CacheFolder();
    const char* const names[] = {"first.jpg", "first-thumb.jpg", "first.heic", "first-thumb.heic", "first.png", "first.webp"};
    return cache + QLatin1Char('/') + QString::fromLatin1(names[static_cast<int>(kind)]);
}

void MakePhotos()
{
    const QImage photo = bench::Photo(kPhoto.width(), kPhoto.height(), 4711);
    // Phones store 160 x 120 in the EXIF data and 320 x 240 as a HEIF thumbnail item.
    const QImage exif = photo.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage item = photo.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QDir().mkpath(QFileInfo(CacheFile(TKind::Jpeg)).path());
    for (const TKind kind : {TKind::Jpeg, TKind::JpegThumbnail, TKind::Heic, TKind::HeicThumbnail, TKind::Png, TKind::WebP}) {
        const QString path = CacheFile(kind);
        if (QFileInfo(path).size() > 0)
            continue;
        const std::string bytes = kind == TKind::Jpeg            ? fixtures::Jpeg(photo, 90)
                                  : kind == TKind::JpegThumbnail ? fixtures::JpegWithThumbnail(photo, exif)
                                  : kind == TKind::Heic          ? fixtures::Heif(photo)
                                  : kind == TKind::HeicThumbnail ? fixtures::Heif(photo, false, 1, &item)
                                                                 : fixtures::Encoded(photo, kind == TKind::Png ? "png" : "webp");
        fixtures::WriteFile(path + QStringLiteral(".part"), bytes);
        QFile::rename(path + QStringLiteral(".part"), path);
    }
}

// Ten copies of one kind of photo, each a file of its own to the program, as the list.
void UsePhotos(TKind kind)
{
    QByteArray list;
    for (int i = 0; i < kPictures; ++i) {
        const QString name = QStringLiteral("Bilder/P%1-%2.%3").arg(static_cast<int>(kind)).arg(i).arg(QFileInfo(CacheFile(kind)).suffix());
        if (!QFileInfo::exists(gDir + QLatin1Char('/') + name))
            QFile::copy(CacheFile(kind), gDir + QLatin1Char('/') + name);
        list += name.toLatin1().replace('/', '\\') + "\r\n";
    }
    QFile file(gDir + QStringLiteral("/Bilderliste.TXT"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(list);
}

// A fresh program's window, as main() makes it, with a picture store of its own; shown with its
// board of cols x rows.
struct TFreshWindow {
    TFreshWindow(int cols, int rows, QSize size = QSize()) : Store((gDir + QStringLiteral("/config/Pellarino.reg")).toStdString())
    {
        TZoravelServices services;
        services.OpenMusic = [] { return std::make_unique<TFakeMusic>(); };
        services.Pause = &gPause;
        services.Store = &Store;
        services.Pictures = Pictures;
        Window = std::make_unique<TfrmZoravel>(services);
        if (size.isValid())
            Window->resize(size);
        Window->BuildBoard(cols, rows);
        Window->show();
        while (!Window->windowHandle()->isExposed())
            QCoreApplication::processEvents();
    }
    ~TFreshWindow()
    {
        Window->close();
        Window.reset();
        QFile::remove(gDir + QStringLiteral("/config/Pellarino.reg"));
    }
    TRegFileStore Store;
    const TPictureStorePtr Pictures = std::make_shared<TPictureStore>();
    std::unique_ptr<TfrmZoravel> Window;
};

void Click(TCardBoard* board, int card)
{
    const QPointF at = board->Card(card)->ImageRect().center() - board->pos();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, board->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(board, &event);
    }
}

void ClickToPainted(benchmark::State& state, TKind kind, TWhen when)
{
    UsePhotos(kind);
    double dealToClick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<TFreshWindow>(5, 4);
        TfrmZoravel* window = fresh->Window.get();
        TCardBoard* board = window->Board();
        QElapsedTimer sinceDeal;
        sinceDeal.start();
        window->btnNeuClick();
        QCoreApplication::processEvents(); // the work ahead is asked for
        board->WaitForPictures(60000); // the backs
        if (when == TWhen::AheadDone) {
            board->WaitForDecodings();
            state.counters["store_KiB"] = static_cast<double>(fresh->Pictures->Cost()) / 1024;
        }
        dealToClick += static_cast<double>(sinceDeal.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
        Click(board, 7);
        // Until the card's photo is painted; the work ahead is not waited for.
        board->WaitForPictures(60000);
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    // A click right after the deal comes once the window has drawn the backs: the figure counts
    // from then, and this says how long after the deal that was.
    if (when == TWhen::RightAfterDeal)
        state.counters["deal_to_click_ms"] = dealToClick / static_cast<double>(state.iterations());
}

// The largest board with 1125 distinct photos of 3000 x 2000 (copies of one, each a file of its
// own): the work ahead after a deal until every photo is decoded, and what the store keeps then.
void AheadOnTheLargestBoard(benchmark::State& state)
{
    QByteArray list;
    const QString first = gDir + QStringLiteral("/Bilder/G0000.jpg");
    if (!QFileInfo::exists(first))
        bench::Photo(3000, 2000, 17).save(first, "JPG", 85);
    for (int i = 0; i < 1125; ++i) {
        const QString name = QStringLiteral("Bilder/G%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(gDir + QLatin1Char('/') + name))
            QFile::copy(first, gDir + QLatin1Char('/') + name);
        list += name.toLatin1().replace('/', '\\') + "\r\n";
    }
    QFile file(gDir + QStringLiteral("/Bilderliste.TXT"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(list);
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<TFreshWindow>(50, 45, QSize(1600, 1000));
        TfrmZoravel* window = fresh->Window.get();
        window->Board()->WaitForPictures();
        state.ResumeTiming();
        window->btnNeuClick();
        QCoreApplication::processEvents();
        window->Board()->WaitForDecodings();
        state.PauseTiming();
        state.counters["store_KiB"] = static_cast<double>(fresh->Pictures->Cost()) / 1024;
        fresh.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(AheadOnTheLargestBoard)->Name("Ahead/board50x45_photos1125")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(ClickToPainted, jpeg_thumbnail_inside, TKind::JpegThumbnail, TWhen::RightAfterDeal)
    ->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(ClickToPainted, jpeg_decoded_ahead, TKind::Jpeg, TWhen::AheadDone)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(ClickToPainted, jpeg_right_after_deal, TKind::Jpeg, TWhen::RightAfterDeal)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(ClickToPainted, png_decoded_ahead, TKind::Png, TWhen::AheadDone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ClickToPainted, png_right_after_deal, TKind::Png, TWhen::RightAfterDeal)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ClickToPainted, webp_decoded_ahead, TKind::WebP, TWhen::AheadDone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ClickToPainted, webp_right_after_deal, TKind::WebP, TWhen::RightAfterDeal)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ClickToPainted, heic_thumbnail_inside, TKind::HeicThumbnail, TWhen::RightAfterDeal)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ClickToPainted, heic_decoded_ahead, TKind::Heic, TWhen::AheadDone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ClickToPainted, heic_right_after_deal, TKind::Heic, TWhen::RightAfterDeal)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    ReturnLargeBlocksAtOnce(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    bench::QuietOffscreenPlatform();
    QApplication app(argc, argv);
    gPause.HandleEvents = false;
    QTemporaryDir dir;
    gDir = dir.path();
    QDir(gDir).mkpath(QStringLiteral("Bilder"));
    QDir(gDir).mkpath(QStringLiteral("config"));
    bench::Photo(256, 256, 1).save(gDir + QStringLiteral("/Bilder/Blattteil.jpg"), "JPG", 88);
    std::fprintf(stderr, "making the photos (once) ...\n");
    MakePhotos();
    QDir::setCurrent(gDir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

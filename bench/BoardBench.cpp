// SPDX-License-Identifier: GPL-2.0-or-later
// The largest board against the smallest, measured through the real main window and its repaint
// on Qt's offscreen platform: "Start" until every back is painted, a resize with backs and with
// 1125 distinct photos up, a click until its picture is painted, "Alle umdrehen" with the photos
// (the window's longest stretch without handling an event, against libjpeg's one-thread floor),
// the same with 200 12-megapixel HEIC and PNG photos on 20 x 20 (against one thread of
// libheif and of Qt's PNG reader, and their peak memory against holding the decoded photos), and
// the memory after a game. Fixtures are generated into a temporary folder at start; the large
// HEIC and PNG photos once into a cache folder (PELLARINO_BENCH_CACHE, else
// ~/.cache/pellarino-bench), as making them takes minutes.
#include "BenchReport.h"
#include "BenchSupport.h"
#include "CardBoard.h"
#include "GameFixtures.h"
#include "HeapPolicy.h"
#include "HeifDecoder.h"
#include "Memory.h"
#include "PictureFixtures.h"
#include "RegFileStore.h"
#include "SharedThumbnails.h"
#include "ServiceFakes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <cstdio>

using namespace pellarino;

namespace {

constexpr int kPhotos = 1125;
constexpr int kDistinctPhotoContents = 8;
const QSize kWindow(1600, 1000);

QString gDir;
TQuickPause gPause; // no pause: only the program's own work is measured

enum class TList { Sample, Photos, Heic, Png, Heic20, Heic48 };

void UseList(TList list)
{
    const char* const names[] = {"/sample.txt", "/photos.txt", "/heic.txt", "/png.txt", "/heic20.txt", "/heic48.txt"};
    QFile::remove(gDir + QStringLiteral("/Bilderliste.TXT"));
    QFile::copy(gDir + QString::fromLatin1(names[static_cast<int>(list)]), gDir + QStringLiteral("/Bilderliste.TXT"));
}

// 200 photos of 4000 x 3000 in a format: one pair each on 20 x 20.
constexpr int kLargePhotos = 200;
const QSize kLargePhoto(4000, 3000);

QString LargePhoto(TList list, int i)
{
    const QString cache = bench::CacheFolder();
    return cache + QStringLiteral("/F%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(list == TList::Heic ? QStringLiteral("heic") : QStringLiteral("png"));
}

// Made when first needed: a few contents, encoded two at a time, and copies of them (each copy a
// file of its own to the program, decoded on its own). A file already there is kept.
void MakeLargePhotos(TList list)
{
    QDir().mkpath(QFileInfo(LargePhoto(list, 0)).path());
    QByteArray names;
    std::vector<std::thread> makers;
    std::atomic<int> next{0};
    for (int t = 0; t < 2; ++t)
        makers.emplace_back([&] {
            for (int i = next++; i < kDistinctPhotoContents; i = next++) {
                const QString path = LargePhoto(list, i);
                if (QFileInfo(path).size() > 0)
                    continue;
                const QImage photo = bench::Photo(kLargePhoto.width(), kLargePhoto.height(), 500 + i);
                const std::string bytes = list == TList::Heic ? fixtures::Heif(photo) : fixtures::Encoded(photo, "png");
                fixtures::WriteFile(path + QStringLiteral(".part"), bytes);
                QFile::rename(path + QStringLiteral(".part"), path);
            }
        });
    for (auto& maker : makers)
        maker.join();
    for (int i = kDistinctPhotoContents; i < kLargePhotos; ++i)
        if (!QFileInfo::exists(LargePhoto(list, i)))
            QFile::copy(LargePhoto(list, i % kDistinctPhotoContents), LargePhoto(list, i));
    for (int i = 0; i < kLargePhotos; ++i)
        names += QFile::encodeName(LargePhoto(list, i)) + "\r\n";
    QFile file(gDir + (list == TList::Heic ? QStringLiteral("/heic.txt") : QStringLiteral("/png.txt")));
    file.open(QIODevice::WriteOnly);
    file.write(names);
    if (list == TList::Heic) {
        // The first 20 for 10 x 4.
        QFile twenty(gDir + QStringLiteral("/heic20.txt"));
        twenty.open(QIODevice::WriteOnly);
        for (int i = 0; i < 20; ++i)
            twenty.write(QFile::encodeName(LargePhoto(list, i)) + "\r\n");
    }
}

// 20 HEIC photos of 48 MP (8064 x 6048, a phone's high-resolution mode): one made when first
// needed (encoding it takes a while), and copies of it, each a file of its own to the program.
void MakeHeic48()
{
    const QString cache = bench::CacheFolder();
    QDir().mkpath(cache);
    const QString first = cache + QStringLiteral("/H48-00.heic");
    if (QFileInfo(first).size() <= 0) {
        fixtures::WriteFile(first + QStringLiteral(".part"), fixtures::Heif(bench::Photo(8064, 6048, 48)));
        QFile::rename(first + QStringLiteral(".part"), first);
    }
    QByteArray names;
    for (int i = 0; i < 20; ++i) {
        const QString path = cache + QStringLiteral("/H48-%1.heic").arg(i, 2, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path))
            QFile::copy(first, path);
        names += QFile::encodeName(path) + "\r\n";
    }
    QFile file(gDir + QStringLiteral("/heic48.txt"));
    file.open(QIODevice::WriteOnly);
    file.write(names);
}

struct TWindow {
    TWindow(int cols, int rows, TList list, TPictureStorePtr pictures = nullptr)
        : Store((gDir + QStringLiteral("/config/Pellarino.reg")).toStdString())
    {
        UseList(list);
        TZoravelServices services;
        if (pictures)
            services.Pictures = std::move(pictures);
        services.OpenMusic = [] { return std::make_unique<TFakeMusic>(); };
        services.Pause = &gPause;
        services.Store = &Store;
        Window = std::make_unique<TfrmZoravel>(services);
        Window->resize(kWindow);
        Window->BuildBoard(cols, rows);
        Window->show();
        Settle();
    }
    ~TWindow()
    {
        Window->close();
        Window.reset();
        QFile::remove(gDir + QStringLiteral("/config/Pellarino.reg"));
    }
    // Until every card's picture is painted and nothing is left to do. (Qt paints on a timer,
    // which main() sets to no delay; a second round runs what the first round's timer asked.)
    void Settle()
    {
        QCoreApplication::processEvents();
        Window->Board()->WaitForPictures();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Until every card's picture is painted, without waiting for the pictures decoded ahead.
    void SettleBacks()
    {
        QCoreApplication::processEvents();
        Window->Board()->WaitForPictures(600000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void Click(int card)
    {
        TCardBoard* board = Window->Board();
        const QPointF at = Window->Board()->Card(card)->ImageRect().center() - board->pos();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, board->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(board, &event);
        }
    }
    TRegFileStore Store;
    std::unique_ptr<TfrmZoravel> Window;
};

QSize BoardOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? QSize(5, 4) : QSize(50, 45);
}

// "Start" until every back is painted (the deal's pause skipped).
void Start(benchmark::State& state)
{
    TWindow w(BoardOf(state).width(), BoardOf(state).height(), TList::Sample);
    for (auto _ : state) {
        w.Window->btnNeuClick();
        w.Settle();
    }
}

// One resize of the window: the board laid out anew and painted.
void Resize(benchmark::State& state, TList list)
{
    TWindow w(BoardOf(state).width(), BoardOf(state).height(), list);
    w.Window->btnNeuClick();
    if (list == TList::Photos)
        w.Window->btnAllClick();
    w.Settle();
    bool smaller = false;
    for (auto _ : state) {
        smaller = !smaller;
        w.Window->resize(kWindow - (smaller ? QSize(40, 40) : QSize(20, 20)));
        w.Settle();
    }
}
void ResizeWithBacks(benchmark::State& state) { Resize(state, TList::Sample); }
void ResizeWithPhotos(benchmark::State& state) { Resize(state, TList::Photos); }

// A click on a card until its picture is painted.
void Click(benchmark::State& state)
{
    TWindow w(BoardOf(state).width(), BoardOf(state).height(), TList::Sample);
    for (auto _ : state) {
        state.PauseTiming();
        w.Window->btnNeuClick();
        w.Settle();
        state.ResumeTiming();
        w.Click(1);
        w.Settle();
    }
}

// The floor: libjpeg decoding every photo at 1/8 on one thread.
void PhotosFloor(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < kPhotos; ++i)
            bench::DecodeEighth(gDir + QStringLiteral("/Bilder/F%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
}

struct TTurnAllFigures {
    double FirstMs = 0;
    double LongestGapMs = 0;
    double TotalMs = 0;
    // Keeps the worst of these figures and another run's.
    void KeepWorst(const TTurnAllFigures& run)
    {
        FirstMs = std::max(FirstMs, run.FirstMs);
        LongestGapMs = std::max(LongestGapMs, run.LongestGapMs);
        TotalMs = std::max(TotalMs, run.TotalMs);
    }
};

// Runs step in the event loop and waits there until every card shows its picture at its
// current size: when the first card changed, the whole time, and the longest stretch without
// one handled event, recorded by a timer due every millisecond. (A timer due at once would keep
// a core busy and take it from the decoding.)
TTurnAllFigures UntilSettled(TCardBoard& board, const std::function<void()>& step)
{
    TTurnAllFigures figures;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer ticker;
    qint64 last = 0;
    int startMissing = -1;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        figures.LongestGapMs = std::max(figures.LongestGapMs, (now - last) / 1e6);
        last = now;
        const int missing = board.PicturesMissing();
        if (figures.FirstMs == 0 && startMissing > 0 && missing < startMissing)
            figures.FirstMs = now / 1e6;
        if (startMissing >= 0 && missing == 0) {
            figures.TotalMs = now / 1e6;
            loop.quit();
        }
    });
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.start(1);
    QTimer::singleShot(0, [&] {
        clock.start();
        last = 0;
        step(); // one handled event, as a menu command or a resize is
        startMissing = std::max(1, board.PicturesMissing());
    });
    loop.exec();
    return figures;
}

// "Alle umdrehen" with 1125 distinct photos on the largest board right after the deal, while
// the pictures are still being decoded ahead (the worst case: a child who clicks at once).
TTurnAllFigures TurnAllPhotos(TList list = TList::Photos, TPictureStorePtr pictures = nullptr)
{
    const QSize board = list == TList::Photos ? QSize(50, 45) : QSize(20, 20);
    TWindow w(board.width(), board.height(), list, std::move(pictures));
    w.Window->btnNeuClick();
    w.SettleBacks();
    return UntilSettled(*w.Window->Board(), [&] { w.Window->btnAllClick(); });
}

void TurnAll(benchmark::State& state)
{
    // The worst of the runs.
    TTurnAllFigures worst;
    for (auto _ : state) {
        worst.KeepWorst(TurnAllPhotos());
    }
    state.counters["first_ms"] = worst.FirstMs;
    state.counters["longest_gap_ms"] = worst.LongestGapMs;
    state.counters["total_ms"] = worst.TotalMs;
}

// "Alle umdrehen" with the 1125 photos at a first and a second start of the program with the
// desktop's shared thumbnails (a folder of the benchmark's own): the first start writes a thumbnail
// of each photo it decodes whole, the second (a fresh picture store) draws the cards from them.
void TurnAllWithSharedThumbnails(benchmark::State& state)
{
    const QString folder = gDir + QStringLiteral("/thumbnails");
    QDir(folder).removeRecursively();
    const auto shared = std::make_shared<TSharedThumbnails>(folder.toStdString());
    const auto fresh = [&shared] { return std::make_shared<TPictureStore>(TPictureStore::kDefaultBudget, shared); };
    const TTurnAllFigures first = TurnAllPhotos(TList::Photos, fresh());
    state.counters["first_start_ms"] = first.TotalMs;
    state.counters["first_start_gap_ms"] = first.LongestGapMs;
    TTurnAllFigures worst;
    std::vector<double> totals;
    for (auto _ : state) {
        const TTurnAllFigures run = TurnAllPhotos(TList::Photos, fresh());
        worst.KeepWorst(run);
        totals.push_back(run.TotalMs);
    }
    state.counters["longest_gap_ms"] = worst.LongestGapMs;
    state.counters["second_start_ms"] = worst.TotalMs;
    // The worst run says what a child may meet; the median, unlike it, compares two builds.
    std::sort(totals.begin(), totals.end());
    state.counters["second_start_median_ms"] = totals[totals.size() / 2];
}

// The 1125 photos face up in the program's default window, which is then made 1000 x 800: until
// every card shows its photo at the new size. Arg 1: with the desktop's shared thumbnails.
void ResizeSettled(benchmark::State& state)
{
    TPictureStorePtr pictures;
    if (state.range(0) == 1) {
        const QString folder = gDir + QStringLiteral("/thumbnails-resize");
        QDir(folder).removeRecursively();
        pictures = std::make_shared<TPictureStore>(TPictureStore::kDefaultBudget,
                                                   std::make_shared<TSharedThumbnails>(folder.toStdString()));
    }
    TWindow w(50, 45, TList::Photos, pictures);
    TTurnAllFigures worst;
    for (auto _ : state) {
        state.PauseTiming();
        w.Window->resize(700, 600);
        w.Window->btnNeuClick();
        w.Window->btnAllClick();
        w.Settle();
        state.ResumeTiming();
        worst.KeepWorst(UntilSettled(*w.Window->Board(), [&] { w.Window->resize(1000, 800); }));
    }
    state.counters["first_ms"] = worst.FirstMs;
    state.counters["settled_ms"] = worst.TotalMs;
    state.counters["longest_gap_ms"] = worst.LongestGapMs;
}

// "Alle umdrehen" with 200 large HEIC or PNG photos on 20 x 20, and the floor: one thread of the
// format's decoder through the same files, nothing kept.
void TurnAllLarge(benchmark::State& state, TList list)
{
    MakeLargePhotos(list);
    TTurnAllFigures worst;
    for (auto _ : state) {
        worst.KeepWorst(TurnAllPhotos(list));
    }
    state.counters["first_ms"] = worst.FirstMs;
    state.counters["longest_gap_ms"] = worst.LongestGapMs;
    const char* what = list == TList::Heic ? "heic" : "png";
    state.counters["peak_MiB"] = static_cast<double>(bench::PeakMemoryKiB({QStringLiteral("--peak-memory"), QString::fromLatin1(what), gDir})) / 1024.0;
}
void TurnAllHeic(benchmark::State& state) { TurnAllLarge(state, TList::Heic); }

// The whole program's peak memory (not only what the work added) with 20 HEIC photos on 10 x 4 in
// the default window: "Alle umdrehen" right after the deal, while they are decoded ahead too. The
// game's own peak, its helpers' peaks summed, and all of them together at one moment at most.
void PeakOfTwentyHeic(benchmark::State& state, const char* which)
{
    if (QByteArray(which) == "heic48")
        MakeHeic48();
    else
        MakeLargePhotos(TList::Heic);
    for (auto _ : state) {
        long helpers = 0;
        long together = 0;
        state.counters["peak_MiB"] = static_cast<double>(bench::PeakMemoryKiB(
                                         {QStringLiteral("--peak-memory"), QString::fromLatin1(which), gDir}, &helpers, &together)) /
                                     1024.0;
        state.counters["helpers_MiB"] = static_cast<double>(helpers) / 1024.0;
        state.counters["together_MiB"] = static_cast<double>(together) / 1024.0;
    }
}
void PeakHeic20(benchmark::State& state) { PeakOfTwentyHeic(state, "heic20"); }
void PeakHeic48(benchmark::State& state) { PeakOfTwentyHeic(state, "heic48"); }
void TurnAllPng(benchmark::State& state) { TurnAllLarge(state, TList::Png); }

void LargeFloor(benchmark::State& state, TList list)
{
    MakeLargePhotos(list);
    for (auto _ : state)
        for (int i = 0; i < kLargePhotos; ++i) {
            QFile file(LargePhoto(list, i));
            file.open(QIODevice::ReadOnly);
            if (list == TList::Heic) {
                benchmark::DoNotOptimize(DecodeHeif(file.handle(), file.size(), QSize(), nullptr));
            } else {
                QImageReader reader(&file, "png");
                benchmark::DoNotOptimize(reader.read());
            }
        }
}
void HeicFloor(benchmark::State& state) { LargeFloor(state, TList::Heic); }
void PngFloor(benchmark::State& state) { LargeFloor(state, TList::Png); }

// The resident memory (KiB) of a fresh run: an idle 5 x 4 game, or a whole 50 x 45 game played,
// or that game's board with "Alle umdrehen" of 1125 photos.
long MemoryOf(const QString& what)
{
    if (what == QStringLiteral("idle5x4")) {
        TWindow w(5, 4, TList::Sample);
        w.Window->btnNeuClick();
        w.Settle();
        return bench::CurrentRssKiB();
    }
    if (what == QStringLiteral("game50x45")) {
        TWindow w(50, 45, TList::Sample);
        w.Window->btnNeuClick();
        w.Settle();
        const TGame& game = w.Window->Game();
        for (int card = 1; card <= game.CardsBuilt(); ++card)
            if (game.Card(card).PicIndex != -1) {
                const int partner = fixtures::PartnerOf(game, card);
                w.Click(card);
                w.Click(partner);
                w.Settle();
            }
        return bench::CurrentRssKiB();
    }
    TWindow w(50, 45, TList::Photos);
    w.Window->btnNeuClick();
    w.Window->btnAllClick();
    w.Settle();
    return bench::CurrentRssKiB();
}

void Memory(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* what : {"idle5x4", "game50x45", "photos50x45"}) {
            QProcess process;
            process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), QString::fromLatin1(what), gDir});
            process.waitForFinished(600000);
            state.counters[what] = process.readAllStandardOutput().trimmed().toDouble() / 1024.0;
        }
    }
}

void MakeFixtures()
{
    QDir dir(gDir);
    dir.mkpath(QStringLiteral("Bilder"));
    dir.mkpath(QStringLiteral("config"));
    auto write = [&](const QString& name, const std::string& bytes) { fixtures::WriteFile(dir.filePath(name), bytes); };
    // As the sample folder: 36 pictures of 256 x 256 and a back.
    write(QStringLiteral("Bilder/Blattteil.jpg"), fixtures::Jpeg(bench::Photo(256, 256, 1), 88));
    QByteArray sample;
    for (int i = 0; i < 36; ++i) {
        const QString name = QStringLiteral("Bilder/S%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        write(name, fixtures::Jpeg(bench::Photo(256, 256, i + 2), 85));
        sample += name.toLatin1().replace('/', '\\') + "\r\n";
    }
    QFile sampleList(dir.filePath(QStringLiteral("sample.txt")));
    sampleList.open(QIODevice::WriteOnly);
    sampleList.write(sample);
    // A parent's photos: 1125 files of 3000 x 2000, each decoded on its own (a copy is a file of
    // its own to the program), with a few contents among them.
    QByteArray photos;
    for (int i = 0; i < kPhotos; ++i) {
        const QString name = QStringLiteral("Bilder/F%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (i < kDistinctPhotoContents)
            bench::Photo(3000, 2000, 100 + i).save(dir.filePath(name), "JPG", 85);
        else
            QFile::copy(dir.filePath(QStringLiteral("Bilder/F%1.jpg").arg(i % kDistinctPhotoContents, 4, 10, QLatin1Char('0'))),
                        dir.filePath(name));
        photos += name.toLatin1().replace('/', '\\') + "\r\n";
    }
    QFile photoList(dir.filePath(QStringLiteral("photos.txt")));
    photoList.open(QIODevice::WriteOnly);
    photoList.write(photos);
}

} // namespace

BENCHMARK(Start)->Name("Start/backs_painted")->ArgName("board50x45")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(ResizeWithBacks)->Name("Resize/backs")->ArgName("board50x45")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(ResizeWithPhotos)->Name("Resize/photos1125")->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(Click)->Name("Click/picture_painted")->ArgName("board50x45")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(ResizeSettled)->Name("Resize/photos1125_settled")->ArgName("shared_thumbnails")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(TurnAll)->Name("TurnAll/photos1125")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TurnAllWithSharedThumbnails)->Name("TurnAll/photos1125_second_start")->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(PhotosFloor)->Name("TurnAll/floor")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Memory)->Name("Memory")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TurnAllHeic)->Name("TurnAll/heic200")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeakHeic20)->Name("Memory/heic20_board10x4")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeakHeic48)->Name("Memory/heic20_48mp_board10x4")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(HeicFloor)->Name("TurnAll/heic_floor")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TurnAllPng)->Name("TurnAll/png200")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PngFloor)->Name("TurnAll/png_floor")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    ReturnLargeBlocksAtOnce(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Paints right when asked for, not after Qt's usual 5 ms, so what a step leaves to paint is
    // painted within the step.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    bench::QuietOffscreenPlatform();
    QApplication app(argc, argv);
    gPause.HandleEvents = false;
    if (argc == 4 && QByteArray(argv[1]) == "--peak-memory") {
        // A fresh run: "Alle umdrehen" with the large photos of a format, to its peak.
        gDir = QString::fromLocal8Bit(argv[3]);
        QDir::setCurrent(gDir);
        if (QByteArray(argv[2]) == "heic20" || QByteArray(argv[2]) == "heic48") {
            {
                TWindow w(10, 4, QByteArray(argv[2]) == "heic20" ? TList::Heic20 : TList::Heic48);
                w.Window->resize(700, 600);
                w.Settle();
                w.Window->btnNeuClick();
                w.Window->btnAllClick();
                w.Settle();
            }
            bench::ReportPeakMemory(0);
            return 0;
        }
        const long start = bench::CurrentRssKiB();
        {
            TWindow w(20, 20, QByteArray(argv[2]) == "heic" ? TList::Heic : TList::Png);
            w.Window->btnNeuClick();
            w.Window->btnAllClick();
            w.Settle();
        }
        bench::ReportPeakMemory(start);
        return 0;
    }
    if (argc == 4 && QByteArray(argv[1]) == "--memory") {
        gDir = QString::fromLocal8Bit(argv[3]);
        QDir::setCurrent(gDir);
        std::printf("%ld\n", MemoryOf(QString::fromLatin1(argv[2])));
        return 0;
    }
    QTemporaryDir dir;
    gDir = dir.path();
    std::fprintf(stderr, "generating fixtures in %s ...\n", qPrintable(gDir));
    MakeFixtures();
    QDir::setCurrent(gDir);

    benchmark::Initialize(&argc, argv);
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto line = [&](const char* what, const std::string& small, const std::string& large, double target) {
        const double a = reporter.Ms(small), b = reporter.Ms(large);
        std::printf("%-34s 5 x 4: %6.2f ms   50 x 45: %6.2f ms  (%.1fx; target: <= %.0f ms)\n", what, a, b, a > 0 ? b / a : 0, target);
    };
    std::printf("\n");
    line("Start until all backs painted", "Start/backs_painted/board50x45:0", "Start/backs_painted/board50x45:1", 500);
    line("resize with backs", "Resize/backs/board50x45:0", "Resize/backs/board50x45:1", 16);
    std::printf("%-34s 50 x 45: %6.2f ms  (target: <= 50 ms)\n", "resize with 1125 photos up", reporter.Ms("Resize/photos1125"));
    line("click until its picture is painted", "Click/picture_painted/board50x45:0", "Click/picture_painted/board50x45:1", 5);
    const double total = reporter.Counter("TurnAll/photos1125/", "total_ms");
    const double floor = reporter.Ms("TurnAll/floor");
    std::printf("Alle umdrehen, 1125 photos: first picture %.1f ms (target: <= 100 ms), longest gap between events %.1f ms "
                "(target: <= 100 ms)\n",
                reporter.Counter("TurnAll/photos1125/", "first_ms"), reporter.Counter("TurnAll/photos1125/", "longest_gap_ms"));
    std::printf("  total %.0f ms, one-thread libjpeg 1/8 floor %.0f ms, ratio %.2f (target: <= 0.75)\n", total, floor,
                floor > 0 ? total / floor : 0);
    const std::string second = "TurnAll/photos1125_second_start";
    std::printf("  with shared thumbnails: first start %.0f ms (writing them; longest gap %.1f ms), second start %.0f ms "
                "(median %.0f ms; target: <= 2000 ms), longest gap between events %.1f ms (target: <= 100 ms)\n",
                reporter.Counter(second, "first_start_ms"), reporter.Counter(second, "first_start_gap_ms"), reporter.Counter(second, "second_start_ms"),
                reporter.Counter(second, "second_start_median_ms"), reporter.Counter(second, "longest_gap_ms"));
    for (const char* variant : {"0", "1"}) {
        const std::string name = std::string("Resize/photos1125_settled/shared_thumbnails:") + variant;
        std::printf("resize 700 x 600 -> 1000 x 800 with 1125 photos up%s: first card %.1f ms, settled %.0f ms "
                    "(target: <= 1000 ms), longest gap between events %.1f ms\n",
                    variant[0] == '1' ? " (shared thumbnails)" : "", reporter.Counter(name, "first_ms"),
                    reporter.Counter(name, "settled_ms"), reporter.Counter(name, "longest_gap_ms"));
    }
    const double idle = reporter.Counter("Memory", "idle5x4");
    const double game = reporter.Counter("Memory", "game50x45");
    std::printf("memory: idle 5 x 4 game %.1f MiB, after a 50 x 45 game %.1f MiB (ratio %.2f; target: <= 1.5), "
                "after Alle umdrehen with 1125 photos %.1f MiB\n",
                idle, game, idle > 0 ? game / idle : 0, reporter.Counter("Memory", "photos50x45"));
    std::printf("20 HEIC photos of 12 MP on 10 x 4, Alle umdrehen: peak memory of the game %.0f MiB, its decoder helpers' peaks "
                "summed %.0f MiB, the game and its helpers at one moment at most %.0f MiB\n",
                reporter.Counter("Memory/heic20_board10x4", "peak_MiB"), reporter.Counter("Memory/heic20_board10x4", "helpers_MiB"),
                reporter.Counter("Memory/heic20_board10x4", "together_MiB"));
    std::printf("20 HEIC photos of 48 MP on 10 x 4, Alle umdrehen: peak memory of the game %.0f MiB, its decoder helpers' peaks "
                "summed %.0f MiB, the game and its helpers at one moment at most %.0f MiB\n",
                reporter.Counter("Memory/heic20_48mp_board10x4", "peak_MiB"), reporter.Counter("Memory/heic20_48mp_board10x4", "helpers_MiB"),
                reporter.Counter("Memory/heic20_48mp_board10x4", "together_MiB"));
    const double held = kLargePhotos * 4.0 * kLargePhoto.width() * kLargePhoto.height() / (1024.0 * 1024.0);
    for (const char* format : {"heic", "png"}) {
        const std::string name = std::string("TurnAll/") + format + "200";
        const double all = reporter.Ms(name), one = reporter.Ms(std::string("TurnAll/") + format + "_floor");
        if (all <= 0)
            continue;
        std::printf("Alle umdrehen, 200 %s photos of 12 MP on 20 x 20: total %.0f ms, one-thread floor %.0f ms, ratio %.2f "
                    "(target: <= 0.75); longest gap between events %.1f ms (target: <= 100 ms); peak memory %.0f MiB against "
                    "%.0f MiB of decoded photos, ratio %.3f (target: <= 0.1)\n",
                    format, all, one, one > 0 ? all / one : 0, reporter.Counter(name, "longest_gap_ms"), reporter.Counter(name, "peak_MiB"),
                    held, reporter.Counter(name, "peak_MiB") / held);
    }
    QDir::setCurrent(QDir::tempPath());
    return 0;
}

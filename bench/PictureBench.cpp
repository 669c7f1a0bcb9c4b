// SPDX-License-Identifier: GPL-2.0-or-later
// Picture loading on the largest board and with large photos, each beside the naive way of
// showing a picture (the whole file as a pixmap, scaled per control) and the floor of libjpeg's
// 1/8-scaled decoding. Fixtures are generated into a temporary folder at start.
#include "BenchReport.h"
#include "BenchSupport.h"
#include "BildList.h"
#include "CardBoard.h"
#include "Image.h"
#include "ListBox.h"
#include "PictureFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace pellarino;

namespace {

// 50 x 45 gives 2250 cards, a number that the benchmark names and the text printed by main spell
// out by hand, so a change here must be carried there too.
constexpr int kBoardCols = 50;
constexpr int kBoardRows = 45;
// Must cover the 20 x 10 board in ShowPhotos, which takes one entry of gPhotos for each card.
constexpr int kPhotos = 200;

// Points to a local of main and is set just before MakeFixtures. The --peak-memory run leaves it
// null, so nothing reached from there may use BackPath or FindPhotos; that run builds its paths
// from its own argument.
QTemporaryDir* gDir = nullptr;
std::vector<QString> gPhotos;

QString BackPath()
{
    return gDir->filePath(QStringLiteral("Blattteil.jpg"));
}

// The naive board: a control per card.
template <typename TCardWidget>
struct TBoard {
    TBoard(int cols, int rows, QSize area)
    {
        parent.resize(area);
        std::vector<QWidget*> widgets;
        for (int n = 0; n < cols * rows; ++n) {
            // The parent widget owns the cards as its Qt children and deletes them with itself;
            // the vector only refers to them.
            cards.push_back(new TCardWidget(&parent));
            widgets.push_back(cards.back());
        }
        bench::LayOut(&parent, widgets, cols, rows);
    }
    QWidget parent;
    std::vector<TCardWidget*> cards;
};

// The program's board: one control drawing every card's cell, its pictures decoded on worker
// threads.
struct TPellarinoBoard {
    TPellarinoBoard(int cols, int rows, QSize area) : count(cols * rows)
    {
        parent.resize(area);
        board = new TCardBoard(&parent);
        board->Build(cols, rows);
        board->Layout(QRect(QPoint(0, 0), area));
        parent.show();
        // show() creates the window handle, but the window is exposed only once events have been
        // handled. Waiting here keeps the first exposure out of CardBacks, which builds its board
        // before the timed loop.
        while (!parent.windowHandle()->isExposed())
            QCoreApplication::processEvents();
    }
    QWidget parent;
    int count;
    TCardBoard* board;
};

// Overloaded on the board type, as is ClearAll, so the templates below run the same steps on
// either board.
void ShowAll(TPellarinoBoard& board, const std::function<QString(int)>& pathOf)
{
    // A store of its own each time, so every picture is decoded as at a game's start.
    const auto pictures = std::make_shared<TPictureStore>();
    // The board counts its cards from 1, pathOf from 0: card 1 gets pathOf(0), card 2250 gets
    // pathOf(2249).
    for (int card = 1; card <= board.count; ++card)
        board.board->SetPicture(card, LoadPicture(pictures, pathOf(card - 1).toStdString()));
    // Decoding goes on in worker threads after SetPicture. Without this wait the grab could be
    // timed with pictures still missing.
    board.board->WaitForPictures();
    benchmark::DoNotOptimize(board.parent.grab());
}

void ClearAll(TPellarinoBoard& board)
{
    for (int card = 1; card <= board.count; ++card)
        board.board->SetPicture(card, nullptr);
}

// Loading one picture per card, then the board's first paint.
void ShowAll(TBoard<bench::TNaiveImage>& board, const std::function<QString(int)>& pathOf)
{
    for (std::size_t i = 0; i < board.cards.size(); ++i)
        board.cards[i]->Load(pathOf(static_cast<int>(i)));
    benchmark::DoNotOptimize(board.parent.grab());
}

void ClearAll(TBoard<bench::TNaiveImage>& board)
{
    for (auto* card : board.cards)
        card->Load(QString());
}

// The board is built once, outside the timed loop, so an iteration measures only giving every card
// its picture and painting the board.
template <typename TBoardKind>
void CardBacks(benchmark::State& state)
{
    TBoardKind board(kBoardCols, kBoardRows, QSize(1600, 1000));
    for (auto _ : state) {
        ShowAll(board, [](int) { return BackPath(); });
        // Emptying the board is preparation for the next iteration, so the clock stands still for
        // it.
        state.PauseTiming();
        ClearAll(board);
        state.ResumeTiming();
    }
}

// Builds and destroys its board within the call, so Photos times that as well. The --peak-memory
// run in main uses the same function, so time and memory describe the same work.
template <typename TBoardKind>
void ShowPhotos()
{
    // 20 x 10 cards take gPhotos[0] to gPhotos[199]. A larger board would read past the end of the
    // vector.
    TBoardKind board(20, 10, QSize(1600, 1000));
    ShowAll(board, [](int i) { return gPhotos[static_cast<std::size_t>(i)]; });
}

// kind travels to a separate run as its second argument and must name the board of TBoardKind:
// main takes "naive" for the naive board and anything else for the program's.
template <typename TBoardKind>
void Photos(benchmark::State& state, const char* kind)
{
    for (auto _ : state)
        ShowPhotos<TBoardKind>();
    // Set after the loop, so the extra run is not timed. The figure comes in KiB: 51200 would be
    // stored as 50.0.
    state.counters["peak_MiB"] =
        static_cast<double>(bench::PeakMemoryKiB({QStringLiteral("--peak-memory"), QString::fromLatin1(kind), gDir->path()})) / 1024.0;
}

// Decodes the files one after another with no widget and no painting; main divides the program's
// time by this one.
void PhotosFloor(benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& path : gPhotos)
            bench::DecodeEighth(path);
}

// The open-picture dialog's preview pane moving through a folder of 12-megapixel photos: each
// step loads the selected photo at the pane's size and paints it.
constexpr int kLargePhotos = 20;

// One iteration goes through all 20 photos, so main divides its time by kLargePhotos. The control
// and its store live through all iterations, unlike ShowAll, which makes a store for each call.
void PreviewLargePhotos(benchmark::State& state)
{
    QWidget pane;
    pane.resize(322, 300);
    auto* preview = new TImage(&pane, std::make_shared<TPictureStore>());
    preview->setGeometry(0, 0, 322, 300);
    for (auto _ : state)
        for (int i = 0; i < kLargePhotos; ++i) {
            preview->LoadFromFile(gDir->filePath(QStringLiteral("gross%1.jpg").arg(i)).toStdString());
            // The load may still be running on a worker; the grab has to show the finished
            // picture.
            preview->WaitForPicture();
            benchmark::DoNotOptimize(pane.grab());
        }
}

// The number is padded to three digits, so 7 gives foto007.jpg. MakeFixtures and the --peak-memory
// run in main build the same names and must change together with this.
void FindPhotos()
{
    for (int i = 0; i < kPhotos; ++i)
        gPhotos.push_back(gDir->filePath(QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
}

// 1000 photos dropped on the picture list editor at its end: until the rows are there and the
// first new row's preview is drawn (its one decoding on a worker).
constexpr int kDropped = 1000;

void EditorDrop(benchmark::State& state)
{
    const QString folder = gDir->filePath(QStringLiteral("fallen"));
    QList<QUrl> urls;
    for (int i = 0; i < kDropped; ++i)
        urls << QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("urlaub%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
    // The working directory belongs to the whole process, so it is put back after the loop, which
    // the break on an error also reaches.
    const QString old = QDir::currentPath();
    QDir::setCurrent(gDir->path());
    qint64 checks = 0, worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Written anew for each iteration, so that every run starts from the same two lines and
        // the row count below holds.
        fixtures::WriteFile(gDir->filePath(QStringLiteral("Bilderliste.TXT")), ";Urlaub\r\n;======\r\n");
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.resize(630, 394);
        editor.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        editor.AddDropped({QUrl::fromLocalFile(folder)}, 0);
        QCoreApplication::processEvents();
        editor.imgVorschau->WaitForPicture();
        // 1000 photos and the two lines written above make 1002 rows. A run that added fewer would
        // look fast, so it is reported as an error and not as a time.
        if (editor.lbxBilder->count() != kDropped + 2) { // below the heading and its underline
            state.SkipWithError("not every photo was added");
            break;
        }
        state.PauseTiming();
        // Then the photos are checked in the background: how long that takes, and the longest
        // the window's event loop went unanswered meanwhile (a timer that asks every 5 ms).
        QElapsedTimer checking, sinceTick;
        checking.start();
        sinceTick.start();
        qint64 longest = 0;
        QTimer tick;
        // restart() returns the milliseconds since the last tick and begins again. Ticks at 5, 10
        // and 130 ms give gaps of 5, 5 and 120, so longest becomes 120.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        // An idle event loop still shows gaps of about 5 ms, so the figure hardly falls below
        // that.
        tick.start(5);
        // WaitForMoreEvents sleeps until something arrives. The timer wakes it regularly, so the
        // end of the checks is noticed even when no other event comes.
        while (editor.Checks().Running() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The checks can end between two ticks; the gap still open then counts too.
        longest = std::max(longest, sinceTick.elapsed());
        checks = std::max(checks, checking.elapsed());
        worst = std::max(worst, longest);
        state.ResumeTiming();
    }
    // The slowest of the runs.
    state.counters["checks_ms"] = static_cast<double>(checks);
    state.counters["longest_unanswered_ms"] = static_cast<double>(worst);
    QDir::setCurrent(old);
}

// Needs gDir set and runs before the benchmarks, so none of this encoding is timed.
void MakeFixtures()
{
    QDir(gDir->path()).mkpath(QStringLiteral("fallen"));
    // Encoded once and written under 1000 names: the files differ only in name.
    const std::string holiday = fixtures::Jpeg(bench::Photo(1600, 1200, 3), 85);
    for (int i = 0; i < kDropped; ++i)
        fixtures::WriteFile(gDir->filePath(QStringLiteral("fallen/urlaub%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), holiday);
    fixtures::WriteFile(BackPath(), fixtures::Jpeg(bench::Photo(256, 256, 1), 88));
    const QImage base = bench::Photo(3000, 2000, 7);
    for (int i = 0; i < kPhotos; ++i) {
        // The copy shares its pixels with base until scanLine() detaches it, so base stays
        // unchanged for the next photo. The band starts at most at row 1899 and ends by row 1998,
        // within the 2000 rows; photo 199 gets rows 1791 to 1890. Filling 3000 QRgb values a row
        // relies on 32-bit pixels.
        QImage photo = base;
        // Distinct pictures: each gets its own band of colour.
        for (int y = (i * 9) % 1900; y < (i * 9) % 1900 + 100; ++y)
            std::fill_n(reinterpret_cast<QRgb*>(photo.scanLine(y)), 3000, QColor::fromHsv(i * 7 % 360, 160, 200).rgb());
        const QString path = gDir->filePath(QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        photo.save(path, "JPG", 85);
    }
    const QImage large = bench::Photo(4000, 3000, 11);
    for (int i = 0; i < kLargePhotos; ++i) {
        // One coloured row is enough to tell these photos apart: the last, i = 19, gets row 1900
        // of 3000.
        QImage photo = large;
        std::fill_n(reinterpret_cast<QRgb*>(photo.scanLine(i * 100)), 4000, QColor::fromHsv(i * 17 % 360, 160, 200).rgb());
        photo.save(gDir->filePath(QStringLiteral("gross%1.jpg").arg(i)), "JPG", 85);
    }
    FindPhotos();
}

} // namespace

// main asks the reporter for its results by these names, so a renamed benchmark must be renamed
// there as well.
BENCHMARK(CardBacks<TPellarinoBoard>)->Name("CardBacks2250/Pellarino")->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);
BENCHMARK(CardBacks<TBoard<bench::TNaiveImage>>)->Name("CardBacks2250/Naive")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
// BENCHMARK registers a function that takes only the state, so these two supply the board type and
// the matching kind.
void PhotosPellarino(benchmark::State& state) { Photos<TPellarinoBoard>(state, "pellarino"); }
void PhotosNaive(benchmark::State& state) { Photos<TBoard<bench::TNaiveImage>>(state, "naive"); }

BENCHMARK(PhotosPellarino)->Name("Photos200/Pellarino")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PhotosNaive)->Name("Photos200/Naive")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PhotosFloor)->Name("Photos200/Floor")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PreviewLargePhotos)->Name("Preview12MP/20Photos")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EditorDrop)->Name("EditorDrop/1000photos")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // Must come before QApplication is made, which chooses its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::QuietOffscreenPlatform();
    // A fresh run that only measures the peak memory of showing the photos once.
    if (argc == 4 && QByteArray(argv[1]) == "--peak-memory") {
        QDir fixtures(QString::fromLocal8Bit(argv[3]));
        for (int i = 0; i < kPhotos; ++i)
            gPhotos.push_back(fixtures.filePath(QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
        // Taken after Qt has started and the paths are listed but before the first board exists,
        // as the starting level handed to ReportPeakMemory.
        const long start = bench::CurrentRssKiB();
        if (QByteArray(argv[2]) == "naive")
            ShowPhotos<TBoard<bench::TNaiveImage>>();
        else
            ShowPhotos<TPellarinoBoard>();
        bench::ReportPeakMemory(start);
        return 0;
    }
    // Removes the folder and all fixtures when main returns, so gDir is valid until then.
    QTemporaryDir dir;
    gDir = &dir;
    std::fprintf(stderr, "generating fixtures in %s ...\n", qPrintable(dir.path()));
    MakeFixtures();

    benchmark::Initialize(&argc, argv);
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double backs = reporter.Ms("CardBacks2250/Pellarino");
    const double backsNaive = reporter.Ms("CardBacks2250/Naive");
    const double photos = reporter.Ms("Photos200/Pellarino");
    const double floor = reporter.Ms("Photos200/Floor");
    // Naive over program, so larger is better: 40 ms against 800 ms prints 20.0x. A time of 0
    // prints 0 instead of dividing by it.
    std::printf("\ncard backs on 2250 cards: %.1f ms (naive %.1f ms, %.1fx faster; target: >= 10x and <= 50 ms)\n", backs, backsNaive,
                backs > 0 ? backsNaive / backs : 0);
    std::printf("200 photos: %.1f ms, floor %.1f ms, ratio %.2f (target: <= 1.5)\n", photos, floor, floor > 0 ? photos / floor : 0);
    const double peak = reporter.Counter("Photos200/Pellarino", "peak_MiB");
    const double peakNaive = reporter.Counter("Photos200/Naive", "peak_MiB");
    // With 600 ms for an iteration this prints 30.0 ms per photo and 6.0 s for 200.
    std::printf("preview pane, one 12-megapixel photo loaded and painted: %.1f ms per photo (200 photos: %.1f s in all)\n",
                reporter.Ms("Preview12MP") / kLargePhotos, reporter.Ms("Preview12MP") / kLargePhotos * 200 / 1000);
    // Program over naive here, the other way round from the card backs, so smaller is better.
    std::printf("peak memory of the photos: %.1f MiB (naive %.1f MiB, ratio %.3f; target: < 0.1)\n", peak, peakNaive,
                peakNaive > 0 ? peak / peakNaive : 0);
    std::printf("1000 photos dropped on the picture list editor: %.1f ms until the rows are there and the first one's preview is drawn\n",
                reporter.Ms("EditorDrop/1000photos"));
    std::printf("  then checked in the background in %.0f ms; the editor's event loop went at most %.0f ms unanswered (target: <= 100)\n",
                reporter.Counter("EditorDrop/1000photos", "checks_ms"), reporter.Counter("EditorDrop/1000photos", "longest_unanswered_ms"));
    return 0;
}

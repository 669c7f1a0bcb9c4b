// SPDX-License-Identifier: GPL-2.0-or-later
// Dealing and turning all cards on the largest board, in the real main window on Qt's offscreen
// platform. The deal is measured without its 500 ms pause, which it is compared against.
#include "BenchReport.h"
#include "BenchSupport.h"
#include "Memory.h"
#include "Pause.h"
#include "PictureFixtures.h"
#include "RegFileStore.h"
#include "ServiceFakes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace pellarino;

namespace {

QTemporaryDir* gDir = nullptr;
TQuickPause gPause; // no pause: the deal is measured without it

std::unique_ptr<TfrmZoravel> MakeWindow(TRegFileStore& store)
{
    TZoravelServices services;
    services.OpenMusic = [] { return std::make_unique<TFakeMusic>(); };
    services.Pause = &gPause;
    services.Store = &store;
    auto window = std::make_unique<TfrmZoravel>(services);
    window->resize(1600, 1000);
    window->BuildBoard(50, 45);
    window->show();
    window->FormResize();
    return window;
}

void WriteList(int pictures)
{
    // Dealing shows only card backs, so the entries need no files behind them.
    QByteArray list;
    for (int i = 0; i < pictures; ++i)
        list += QStringLiteral("Bilder\\P%1.jpg\r\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
    QFile file(gDir->filePath(QStringLiteral("Bilderliste.TXT")));
    file.open(QIODevice::WriteOnly);
    file.write(list);
}

// The deal's own work on the largest board, for a play list of state.range(0) pictures with
// "Keine doppelten Bilder" off (0) or on (1). One or two pictures with the option on is the
// worst case: every pair after the first finds all pictures on the board.
void Deal(benchmark::State& state)
{
    WriteList(static_cast<int>(state.range(0)));
    TRegFileStore store(gDir->filePath(QStringLiteral("config/Pellarino.reg")).toStdString());
    auto window = MakeWindow(store);
    window->ReloadPictures();
    window->FormResize();
    window->mnuNoDoubles->setChecked(state.range(1) != 0);
    // Hidden, so the pause does not paint the backs: only the deal is measured.
    window->hide();
    for (auto _ : state)
        window->btnNeuClick();
    WriteList(1125);
}

void TurnAll(benchmark::State& state)
{
    TRegFileStore store(gDir->filePath(QStringLiteral("config/Pellarino.reg")).toStdString());
    auto window = MakeWindow(store);
    window->btnNeuClick();
    for (auto _ : state) {
        window->btnAllClick(); // every picture up
        benchmark::DoNotOptimize(window->grab());
        state.PauseTiming();
        window->btnAllClick(); // and down again
        window->grab();
        state.ResumeTiming();
    }
}

void MakeFixtures()
{
    QDir dir(gDir->path());
    dir.mkpath(QStringLiteral("Bilder"));
    dir.mkpath(QStringLiteral("config"));
    auto write = [&](const QString& name, const std::string& bytes) { fixtures::WriteFile(dir.filePath(name), bytes); };
    write(QStringLiteral("Bilder/Blattteil.jpg"), fixtures::Jpeg(bench::Photo(256, 256, 1), 88));
    QByteArray list;
    for (int i = 0; i < 1125; ++i) {
        const QString name = QStringLiteral("Bilder/P%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        write(name, fixtures::Jpeg(bench::Photo(256, 256, i + 2), 85));
        list += name.toLatin1().replace('/', '\\') + "\r\n";
    }
    QFile file(dir.filePath(QStringLiteral("Bilderliste.TXT")));
    file.open(QIODevice::WriteOnly);
    file.write(list);
}

} // namespace

BENCHMARK(Deal)
    ->Name("Deal50x45/OwnWork")
    ->ArgsProduct({{1, 2, 36, 1125, 5000}, {0, 1}})
    ->ArgNames({"pictures", "noDoubles"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(TurnAll)->Name("TurnAll50x45/LoadAndPaint")->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gPause.HandleEvents = false;
    QTemporaryDir dir;
    gDir = &dir;
    MakeFixtures();
    QDir::setCurrent(dir.path());

    benchmark::Initialize(&argc, argv);
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const char* pictures : {"1", "2", "36", "1125", "5000"})
        for (const char* option : {"0", "1"}) {
            const std::string name = std::string("Deal50x45/OwnWork/pictures:") + pictures + "/noDoubles:" + option;
            const double deal = reporter.Ms(name);
            std::printf("deal on 50 x 45, %4s pictures, option %s: %6.1f ms = %5.1f%% of the 500 ms pause (target: <= 10%%)\n",
                        pictures, *option == '1' ? "on " : "off", deal, deal / 5.0);
        }
    std::printf("turning all 2250 cards up, loading and first paint: %.1f ms\n", reporter.Ms("TurnAll50x45"));
    QDir::setCurrent(QDir::tempPath());
    return 0;
}

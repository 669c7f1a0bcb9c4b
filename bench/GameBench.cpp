// SPDX-License-Identifier: GPL-2.0-or-later
// Dealing and turning all cards on the largest board, in the real main window on Qt's offscreen
// platform. The deal is measured without its 500 ms pause, which it is compared against.
#include "BenchReport.h"
#include "BenchSupport.h"
#include "Memory.h"
#include "Pause.h"
#include "PictureFixtures.h"
#include "RegFileStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace pellarino;

namespace {

class TNoPause final : public IPause {
public:
    void Step() override {}
};

class TSilentMusic final : public ITitleMusic {
public:
    void Start() override {}
    void Stop() override {}
    void Close() override {}
    void Seek(double) override {}
    double Position() const override { return 0; }
    double Length() const override { return 1; }
    TMusicState State() const override { return TMusicState::Stopped; }
    void SetFinishedHandler(std::function<void()>) override {}
};

QTemporaryDir* gDir = nullptr;
TNoPause gPause;

std::unique_ptr<TfrmZoravel> MakeWindow(TRegFileStore& store)
{
    TZoravelServices services;
    services.OpenMusic = [] { return std::make_unique<TSilentMusic>(); };
    services.Pause = &gPause;
    services.Store = &store;
    auto window = std::make_unique<TfrmZoravel>(services);
    window->resize(1600, 1000);
    window->BuildBoard(50, 45);
    window->show();
    window->FormResize();
    return window;
}

void Deal(benchmark::State& state)
{
    TRegFileStore store(gDir->filePath(QStringLiteral("config/Pellarino.reg")).toStdString());
    auto window = MakeWindow(store);
    for (auto _ : state)
        window->btnNeuClick();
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

BENCHMARK(Deal)->Name("Deal50x45/OwnWork")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TurnAll)->Name("TurnAll50x45/LoadAndPaint")->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gDir = &dir;
    MakeFixtures();
    QDir::setCurrent(dir.path());

    benchmark::Initialize(&argc, argv);
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double deal = reporter.Ms("Deal50x45");
    std::printf("\ndeal on 50 x 45 without its pause: %.1f ms = %.1f%% of the 500 ms pause (target: <= 10%%)\n", deal, deal / 5.0);
    std::printf("turning all 2250 cards up, loading and first paint: %.1f ms\n", reporter.Ms("TurnAll50x45"));
    QDir::setCurrent(QDir::tempPath());
    return 0;
}

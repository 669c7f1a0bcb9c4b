// SPDX-License-Identifier: GPL-2.0-or-later
// Reading and writing a settings file that someone filled with many keys: the window waits for
// the reading at every start and the writing at every close.
#include "BenchReport.h"
#include "RegFile.h"

#include <cstdio>

using namespace pellarino;

namespace {

// state.range(0) keys of one value each, then the program's own key: the worst place for it.
std::string ManyKeys(int keys)
{
    std::string text = "REGEDIT4\r\n";
    for (int i = 0; i < keys; ++i)
        text += "\r\n[HKEY_CURRENT_USER\\Software\\Fremd\\Schluessel" + std::to_string(i) + "]\r\n\"Wert" +
                std::to_string(i) + "\"=dword:0000002a\r\n";
    text += "\r\n[" + std::string(kSettingsKeyPath) + "]\r\n\"Breite\"=dword:00000007\r\n";
    return text;
}

void ReadSettingsFile(benchmark::State& state)
{
    const std::string text = ManyKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto file = TRegFile::Parse(text);
        std::int32_t value = 0;
        benchmark::DoNotOptimize(TRegFile::ReadDword(*file.FindKey(kSettingsKeyPath), "Breite", value));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void WriteSettingsFile(benchmark::State& state)
{
    auto file = TRegFile::Parse(ManyKeys(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(file.Serialize());
}

} // namespace

BENCHMARK(ReadSettingsFile)->Name("SettingsRead")->Arg(8)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSettingsFile)->Name("SettingsWrite")->Arg(40000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nsettings file of 40 000 keys (%.1f MB): read %.1f ms, written %.1f ms (target: well under 1 s)\n",
                reporter.Counter("SettingsRead/40000", "bytes") / 1e6, reporter.Ms("SettingsRead/40000"),
                reporter.Ms("SettingsWrite/40000"));
    return 0;
}

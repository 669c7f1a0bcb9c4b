// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up of the real program in the sample game folder until its main window is first put on
// the screen, against a bare Qt main window with the same menus; and the memory each holds then.
// Both run on Qt's offscreen platform with a probe preloaded that ends them at the first paint.
//   startup_bench <program> <bare window> <probe> <sample folder>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

struct TStart {
    double Ms = 0;
    double MiB = 0;
};

long long NowNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

TStart StartOnce(const QString& program, const QString& probe, const QString& folder, const QString& out, const QString& config)
{
    QFile::remove(out);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), probe);
    env.insert(QStringLiteral("PELLARINO_PROBE_OUT"), out);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const long long started = NowNs();
    process.start(program, {});
    process.waitForFinished(30000);
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> values = file.readAll().trimmed().split(' ');
    if (values.size() != 2)
        return {};
    return {(values[0].toLongLong() - started) / 1e6, values[1].toLong() / 1024.0};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: startup_bench <program> <bare window> <probe> <sample folder>\n");
        return 2;
    }
    const auto absolute = [](const char* path) { return QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath(); };
    const QString program = absolute(argv[1]);
    const QString bare = absolute(argv[2]);
    const QString probe = absolute(argv[3]);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("spiel"));
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), QString::fromLocal8Bit(argv[4]), folder}) != 0)
        return 1;
    const QString out = dir.filePath(QStringLiteral("probe.txt"));
    const QString config = dir.filePath(QStringLiteral("config"));

    // Taken in turns, so both see the same machine; the first runs warm the file cache.
    constexpr int kRuns = 21;
    std::vector<double> ms[2], mib[2];
    for (int run = -2; run < kRuns; ++run)
        for (int which = 0; which < 2; ++which) {
            const TStart start = StartOnce(which == 0 ? program : bare, probe, folder, out, config);
            if (start.Ms <= 0) {
                std::fprintf(stderr, "%s did not paint a window\n", qPrintable(which == 0 ? program : bare));
                return 1;
            }
            if (run >= 0) {
                ms[which].push_back(start.Ms);
                mib[which].push_back(start.MiB);
            }
        }
    const double programMs = Median(ms[0]), bareMs = Median(ms[1]);
    const double programMiB = Median(mib[0]), bareMiB = Median(mib[1]);
    std::printf("start-up to the first painted window (median of %d): %.1f ms, bare Qt window %.1f ms, ratio %.2f (target: <= 1.3)\n",
                kRuns, programMs, bareMs, programMs / bareMs);
    const auto [programMin, programMax] = std::minmax_element(ms[0].begin(), ms[0].end());
    const auto [bareMin, bareMax] = std::minmax_element(ms[1].begin(), ms[1].end());
    std::printf("  program min %.1f / max %.1f ms, bare window min %.1f / max %.1f ms\n", *programMin, *programMax, *bareMin, *bareMax);
    std::printf("memory then: %.1f MiB, bare Qt window %.1f MiB, ratio %.2f (target: <= 1.5)\n", programMiB, bareMiB,
                programMiB / bareMiB);
    return 0;
}

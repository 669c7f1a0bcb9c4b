// SPDX-License-Identifier: GPL-2.0-or-later
#include "Application.h"
#include "MetafileConverter.h"
#include "DecoderHelper.h"

#include <QtTest>

#include <functional>
#include <map>
#include <memory>

// Each suite registers itself; the first argument names the one to run (all when absent).
std::map<QString, std::function<std::unique_ptr<QObject>()>>& UiSuites()
{
    // Built on first use, so suites that register during static initialisation find the map ready
    // in whatever order they come.
    static std::map<QString, std::function<std::unique_ptr<QObject>()>> suites;
    return suites;
}

int main(int argc, char** argv)
{
    // Must precede the application object, which picks Qt's platform plugin when it is made.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pellarino::TApplication app(argc, argv);
    pellarino::SetMetafileConverterPath(PELLARINO_METAFILE_CONVERTER);
#ifdef PELLARINO_DECODER_HELPER
    pellarino::SetDecoderHelperPath(PELLARINO_DECODER_HELPER);
#endif
    QStringList args = app.arguments();
    QString only;
    if (args.size() > 1 && !args[1].startsWith('-')) {
        only = args[1];
        // Left in, the suite's name would be taken by QTest for a test function.
        args.removeAt(1);
    }
    int failures = 0;
    for (const auto& [name, make] : UiSuites()) {
        if (!only.isEmpty() && name != only)
            continue;
        auto suite = make();
        failures += QTest::qExec(suite.get(), args);
    }
    // A plain count could wrap: 256 failures would read as 0 in an eight-bit exit status.
    return failures == 0 ? 0 : 1;
}

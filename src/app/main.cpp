// SPDX-License-Identifier: GPL-2.0-or-later
#include "Application.h"
#include "CrashReport.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "GameFiles.h"
#include "HeapPolicy.h"
#include "Memory.h"
#include "Pause.h"
#include "PlainText.h"
#include "Random.h"
#include "SharedThumbnails.h"
#include "Shutdown.h"
#include "TerminationSignals.h"
#include "Text.h"
#include "TitleMusic.h"
#include "UserSettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <memory>

using namespace pellarino;

namespace {

// The last-resort report for a failure before the event loop runs.
void ShowStartFailure(const std::exception& error, const void* address)
{
    const auto* known = dynamic_cast<const EError*>(&error);
    const QString kind = known ? QString::fromStdString(known->Kind()) : QStringLiteral("Exception");
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    std::string message = error.what();
    if (message.empty() || message.back() != '.')
        message += '.';
    const QString text = QStringLiteral("Exception %1 in Modul %2 bei %3.\n%4")
                             .arg(kind, module, QStringLiteral("%1").arg(reinterpret_cast<quintptr>(address), 8, 16, QLatin1Char('0')).toUpper(),
                                  QString::fromStdString(message));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Anwendungsfehler"), text, QMessageBox::Ok);
    // The message names the music file and the sound system's reason.
    ShowAsPlainText(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

int main(int argc, char** argv)
{
    ReturnLargeBlocksAtOnce();
    // A death by a fault of the program leaves a trace on standard error.
    InstallCrashReport();
    TApplication app(argc, argv);
    // Opened while the window is made; a failure is reported where the window asks for it. Begun
    // once the application has loaded its platform plugin: loading SDL holds the dynamic loader's
    // lock, and the plugin would wait for it. Making the window loads no library.
    auto openMusic = OpenTitleMusicAhead(kMusicFileName);

    // A shutdown or logout with the game open ends it as its close box does, settings stored:
    // the service manager's SIGTERM, Ctrl+C in a terminal, a closed terminal.
    TShutdown shutdown;
    TTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TTerminationSignals::Received, &shutdown, &TShutdown::Request);

    // The program's services: the window takes them, tests put their own in their place.
    TPause pause;
    TRandom random;
    const auto store = OpenUserSettingsStore();
    TZoravelServices services;
    services.OpenMusic = std::move(openMusic);
    services.Pause = &pause;
    services.Random = &random;
    // The desktop's shared thumbnails serve the photos' cards, and gain the photos decoded here.
    const std::string thumbnails = TSharedThumbnails::UserFolder();
    services.Pictures = std::make_shared<TPictureStore>(
        TPictureStore::kDefaultBudget, thumbnails.empty() ? nullptr : std::make_shared<TSharedThumbnails>(thumbnails));
    services.Store = store.get();

    std::unique_ptr<TfrmZoravel> window;
    try {
        window = std::make_unique<TfrmZoravel>(std::move(services));
    } catch (const std::exception& error) {
        ShowStartFailure(error, reinterpret_cast<const void*>(&main));
        return 1;
    }
    window->show();
    // Qt ends the program when the last window closes by posting a quit, which every event loop
    // begun after that drops. Each step of the judging's pause is such a loop, so a window closed
    // during the pause left the program running without one. It ends at once instead; loops
    // begun later end as soon as they begin.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] { QCoreApplication::exit(0); });
    const int result = app.exec();
    // The window is hidden by now; destroying it stores the settings, then closes the music.
    window.reset();
    return result;
}

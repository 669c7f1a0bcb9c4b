// SPDX-License-Identifier: GPL-2.0-or-later
#include "Shutdown.h"
#include "UiFixtures.h"

#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <QtTest>

using namespace pellarino;

namespace {

// A dialog that will not close, as one whose handler refuses (or hangs in a box of its own).
class TStubbornDialog final : public QDialog {
public:
    int CloseAttempts = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++CloseAttempts;
        event->ignore();
    }
    void reject() override { ++CloseAttempts; }
};

} // namespace

class ShutdownTest : public QObject {
    Q_OBJECT
private slots:
    // Ends every event loop of the program (QCoreApplication::exit), so it is this suite's only
    // test and puts the application's state back at its end.
    void AWindowThatWillNotCloseIsLeftBehindTwoSecondsAfterTheRequest()
    {
        qint64 now = 0;
        TShutdown shutdown(nullptr, [&now] { return now; });
        TStubbornDialog dialog;
        int attemptsWithinTheGrace = 0;
        bool openWithinTheGrace = false;
        QTimer::singleShot(0, &dialog, [&] {
            shutdown.Request();
            // The steps keep trying to close it; just before the two seconds are up, it still
            // stands. Then the time is up.
            QTimer::singleShot(200, &dialog, [&] {
                now = TShutdown::kGraceMs - 1;
                QTimer::singleShot(100, &dialog, [&] {
                    attemptsWithinTheGrace = dialog.CloseAttempts;
                    openWithinTheGrace = dialog.isVisible();
                    now = TShutdown::kGraceMs;
                });
            });
        });
        // A nested event loop, as the dialog's own: it ends only when every loop is told to.
        const QDeadlineTimer patience(60000);
        QTimer::singleShot(60000, &dialog, [&] { dialog.done(-2); });
        const int result = dialog.exec();
        QVERIFY(!patience.hasExpired());
        QCOMPARE(result, 0);
        QVERIFY(openWithinTheGrace);
        QVERIFY(attemptsWithinTheGrace > 1);

        // QCoreApplication::exec clears the request to end every loop, for the suites after this.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

UI_SUITE(ShutdownTest);
#include "ShutdownTest.moc"

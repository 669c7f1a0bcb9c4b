// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QApplication>
#include <QIcon>

namespace pellarino {

// The application object: its default error handler catches every exception that leaves an
// event handler, shows it in the error box and returns to the event loop.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The program's icon, drawn from its SVG at the usual sizes.
QIcon ProgramIcon();

// Loads Qt's German translations into the application.
void InstallGermanQtTexts(QCoreApplication& app);

} // namespace pellarino

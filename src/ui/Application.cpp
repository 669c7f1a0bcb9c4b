// SPDX-License-Identifier: GPL-2.0-or-later
#include "Application.h"

#include "ErrorReport.h"
#include "ProgramStyle.h"

#include <QIcon>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pellarino {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The application title: the caption of the plain message boxes and the error boxes.
    setApplicationName(QStringLiteral("Pellarino"));
    setOrganizationName(QStringLiteral("Arvelstad"));
    // Wayland shells find the icon through the desktop entry's name, the application's id.
    setDesktopFileName(QStringLiteral("io.github.arvelstad.pellarino"));
    setWindowIcon(ProgramIcon());
    // The layout's font; where it is not installed (Windows), Arial has the same measures.
    QFont::insertSubstitution(QStringLiteral("Liberation Sans"), QStringLiteral("Arial"));
    InstallGermanQtTexts(*this);
    setStyle(new TProgramStyle);
}

void InstallGermanQtTexts(QCoreApplication& app)
{
    // The whole interface is German, whatever the user's locale: Qt's own texts too (the file
    // dialog, the edit fields' context menus, the standard buttons). Those of Qt's base are all
    // the program uses; the Windows build carries only them.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return true;
}

} // namespace pellarino

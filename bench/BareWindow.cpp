// SPDX-License-Identifier: GPL-2.0-or-later
// The start-up benchmark's baseline: a bare Qt main window of the same size with the same menus.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

// Builds the window and its menus inline and then runs the event loop; no action is connected to
// anything, so the start-up cost is Qt's own, and the program ends when the window is closed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Memory"));
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("Datei"));
    file->addAction(QStringLiteral("Bilderliste bearbeiten"));
    file->addAction(QStringLiteral("Speichern"))->setEnabled(false);
    QMenu* game = bar->addMenu(QStringLiteral("Spiel"));
    game->addAction(QStringLiteral("Start"));
    game->addAction(QStringLiteral("Alle umdrehen"));
    game->addSeparator();
    game->addAction(QStringLiteral("Beenden"));
    QMenu* options = bar->addMenu(QStringLiteral("Einstellungen"));
    for (const char* name : {"Keine doppelten Bilder", "Musik"}) {
        // The names arrive as plain char pointers, so they are converted at run time;
        // QStringLiteral takes only a literal.
        QAction* option = options->addAction(QString::fromUtf8(name));
        option->setCheckable(true);
        option->setChecked(true);
    }
    options->addAction(QStringLiteral(" Größe ..."));
    bar->addAction(QStringLiteral("Hilfe"));
    window.resize(700, 600);
    window.show();
    return app.exec();
}

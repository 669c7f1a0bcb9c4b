// SPDX-License-Identifier: GPL-2.0-or-later
// bin/pellarino: prepares the user's game folder, changes into it and runs the game there. The
// game itself takes no arguments and reads no environment; its game folder is the current
// directory.

#include "GameFolder.h"
#include "XdgFolders.h"

#include <QApplication>
#include <QMessageBox>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace pellarino;

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

int Fail(int argc, char** argv, const std::string& message)
{
    std::fprintf(stderr, "pellarino: %s\n", message.c_str());
    if (!Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty()) {
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, QStringLiteral("Pellarino"), QString::fromStdString(message));
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Installed relative to this launcher, so the tree can live under any prefix.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return Fail(argc, argv, "Der Ort des Programms lässt sich nicht bestimmen.");
    const fs::path bin = self.parent_path();
    const fs::path game = (bin / PELLARINO_GAME_FROM_BIN).lexically_normal();
    const fs::path sample = (bin / PELLARINO_SAMPLE_FROM_BIN).lexically_normal();

    // ${XDG_DATA_HOME:-~/.local/share}/Pellarino; never below whatever the current folder is.
    const std::string data = UserDataFolder();
    if (data.empty())
        return Fail(argc, argv, "Der Spielordner lässt sich nicht bestimmen: kein persönlicher Ordner ist bekannt (HOME).");
    const fs::path folder = fs::path(data) / "Pellarino";
    try {
        PrepareGameFolder(sample, folder);
    } catch (const EGameFolder& failure) {
        return Fail(argc, argv, failure.what());
    }
    if (chdir(folder.c_str()) != 0)
        return Fail(argc, argv, "In den Spielordner " + folder.string() + " kann nicht gewechselt werden: " +
                                    std::strerror(errno) + ".");
    char* const gameArgv[] = {const_cast<char*>(game.c_str()), nullptr};
    execv(game.c_str(), gameArgv);
    return Fail(argc, argv, "Das Spiel " + game.string() + " kann nicht gestartet werden: " + std::strerror(errno) + ".");
}

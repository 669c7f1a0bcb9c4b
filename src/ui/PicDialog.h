// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PictureStore.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QFileDialog;
class QWidget;

namespace pellarino {

// The open-picture dialog "Memory Bild hinzufügen": starts in "Bilder" below the current
// directory, offers the picture types the program reads, shows a preview of the selected file
// and gives the chosen file's full path.
std::optional<QString> RunPicDialog(QWidget* parent, const TPictureStorePtr& pictures);

// Its list of file types, "Alle" first.
QStringList PicDialogFilters();

// The places in its side bar: the game's "Bilder", the user's pictures folder, the home folder.
QList<QUrl> PicDialogPlaces();
// Names the game's "Bilder" in a dialog's side bar "Bilder des Spiels", so it is told apart
// from the desktop's pictures folder of the same name.
void NameGamesPictures(QFileDialog& dialog);

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace pellarino {

// What was dropped from a file manager, as full local paths in the order to add them.
struct TDroppedFiles {
    QStringList Pictures; // files named as a picture type the program reads
    QStringList Others;   // files of no such type: passed over
};

// Dropped files are taken as they come; a dropped folder gives its files and those of its
// subfolders, each folder's entries in name order by the user's locale. Hidden entries, URLs
// that are no local files, and folders reached a second time (through a link) are left out.
TDroppedFiles CollectDroppedFiles(const QList<QUrl>& urls);

// The one message telling what a drop passed over: up to kNamed file names, then how many
// more; empty when nothing was passed over.
QString PassedOverMessage(const QStringList& duplicates, const QStringList& others);
inline constexpr int kNamed = 5;

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "DroppedFiles.h"

#include "PictureFormats.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace pellarino {

namespace {

// Walks files and folders depth first: Add and AddFolder call each other, and Result grows in
// visiting order. One collector serves a whole drop, so FSeen also covers folders reached from
// different URLs.
class TCollector {
public:
    TDroppedFiles Result;

    void Add(const QFileInfo& info)
    {
        // A path that is neither a folder nor a regular file, such as one deleted meanwhile, goes
        // into neither list.
        if (info.isDir())
            AddFolder(info);
        else if (info.isFile())
            AddFile(info);
    }

private:
    // Taken by its name, as the open-picture dialog takes it: what the file holds is the
    // editor's background check's to find, and a file it fails stays in the list, marked.
    void AddFile(const QFileInfo& info)
    {
        if (KindOfExtension(info.suffix().toStdString()))
            Result.Pictures << info.absoluteFilePath();
        else
            Result.Others << info.absoluteFilePath();
    }

    void AddFolder(const QFileInfo& folder)
    {
        // The canonical path resolves links, so a link back to a parent folder is recognised; it
        // is empty when the folder no longer exists.
        const QString real = folder.canonicalFilePath();
        if (real.isEmpty() || FSeen.contains(real))
            return;
        // Noted before descending, otherwise a link cycle inside the folder would recurse without
        // end.
        FSeen.insert(real);
        QFileInfoList entries = QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        // Files and subfolders are sorted together: for a.jpg, folder b and c.jpg, the pictures of
        // b come between the two files.
        std::stable_sort(entries.begin(), entries.end(),
                         [this](const QFileInfo& a, const QFileInfo& b) { return FCollator.compare(a.fileName(), b.fileName()) < 0; });
        for (const QFileInfo& entry : entries)
            Add(entry);
    }

    QCollator FCollator; // the user's locale
    QSet<QString> FSeen;
};

} // namespace

TDroppedFiles CollectDroppedFiles(const QList<QUrl>& urls)
{
    TCollector collector;
    collector.Result.Pictures.reserve(urls.size());
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            collector.Add(QFileInfo(url.toLocalFile()));
    return collector.Result;
}

QString PassedOverMessage(const QStringList& duplicates, const QStringList& others)
{
    const qsizetype total = duplicates.size() + others.size();
    if (total == 0)
        return QString();
    QStringList lines;
    lines << (total == 1 ? QStringLiteral("Eine Datei wurde übergangen:") : QStringLiteral("%1 Dateien wurden übergangen:").arg(total));
    int named = 0;
    // Both calls share the counter named: 3 duplicates and 4 others give 3 and 2 names, then "und
    // 2 weitere". With 5 duplicates, the second reason gets no line and its files count only in
    // the remainder.
    const auto list = [&](const QStringList& paths, const QString& why) {
        QStringList names;
        for (const QString& path : paths) {
            if (named == kNamed)
                break;
            names << QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName());
            ++named;
        }
        if (!names.isEmpty())
            lines << why + names.join(QStringLiteral(", "));
    };
    list(duplicates, QStringLiteral("Schon in der Bilderliste: "));
    list(others, QStringLiteral("Kein Bild, das das Spiel zeigen kann: "));
    if (total > named)
        lines << QStringLiteral("und %1 weitere").arg(total - named);
    return lines.join(QLatin1Char('\n'));
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "PicDialog.h"

#include "Image.h"
#include "GameFiles.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QStandardPaths>
#include <QUrl>

namespace pellarino {

QStringList PicDialogFilters()
{
    // Qt separates the patterns of a type by blanks.
    return {
        QStringLiteral("Alle (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"),
        QStringLiteral("JPEG-Grafikdatei (*.jpg)"),
        QStringLiteral("JPEG-Grafikdatei (*.jpeg)"),
        QStringLiteral("Bitmaps (*.bmp)"),
        QStringLiteral("Symbole (*.ico)"),
        QStringLiteral("Erweiterte Metadateien (*.emf)"),
        QStringLiteral("Metadateien (*.wmf)"),
    };
}

QList<QUrl> PicDialogPlaces()
{
    // Where a parent's photos are: the game's own pictures, the pictures folder of the desktop
    // (XDG_PICTURES_DIR) and the home folder; folders that do not exist are left out.
    QList<QUrl> places;
    const QString candidates[] = {QDir::current().absoluteFilePath(QString::fromLatin1(kPicturesFolder)),
                                  QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath()};
    for (const QString& folder : candidates) {
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(folder));
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !places.contains(url))
            places << url;
    }
    return places;
}

std::optional<QString> RunPicDialog(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Memory Bild hinzufügen"), QDir::current().absoluteFilePath(QString::fromLatin1(kPicturesFolder)));
    dialog.setObjectName(QStringLiteral("PicDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(PicDialogFilters());
    dialog.selectNameFilter(PicDialogFilters().first());
    dialog.setSizeGripEnabled(true);
    dialog.setSidebarUrls(PicDialogPlaces());

    // The preview pane beside the file list.
    auto* preview = new TImage(&dialog);
    preview->setObjectName(QStringLiteral("PicPreview"));
    preview->SetQuiet(true);
    preview->setMinimumSize(160, 160);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 2, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        preview->Clear();
        if (!QFileInfo(path).isFile())
            return;
        try {
            preview->LoadFromFile(path.toStdString());
            preview->show();
        } catch (const std::exception&) {
            preview->Clear();
        }
    });
    dialog.resize(820, 480);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

} // namespace pellarino

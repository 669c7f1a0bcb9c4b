// SPDX-License-Identifier: GPL-2.0-or-later
#include "PicDialog.h"

#include "Image.h"
#include "GameFiles.h"
#include "PictureFormats.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QStandardPaths>
#include <QUrl>

namespace pellarino {

QStringList PicDialogFilters()
{
    // Qt separates the patterns of a type by blanks; it compares them in any letter case.
    QStringList all;
    QStringList filters;
    for (const TPictureType& type : PictureTypes()) {
        QStringList patterns;
        for (const std::string& extension : type.Extensions)
            patterns << QStringLiteral("*.") + QString::fromStdString(extension);
        all << patterns;
        filters << QString::fromStdString(type.Description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    filters.prepend(QStringLiteral("Alle (") + all.join(QLatin1Char(' ')) + QLatin1Char(')'));
    return filters;
}

QList<QUrl> PicDialogPlaces()
{
    // Where a parent's photos are: the game's own pictures, the pictures folder of the desktop
    // (XDG_PICTURES_DIR) and the home folder; folders that do not exist are left out. The
    // side bar names the first "Bilder des Spiels" (see NameGamesPictures).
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

void NameGamesPictures(QFileDialog& dialog)
{
    // The game's folder and a German desktop's pictures folder are both called "Bilder": the
    // side bar's entry of the game's own gets a name of its own. Qt's side bar is a list view
    // over a model of places, one row per place, its URL under the role after UserRole.
    const QUrl games = QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLatin1(kPicturesFolder))));
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!sidebar || !sidebar->model())
        return;
    QAbstractItemModel* model = sidebar->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::UserRole + 1).toUrl() == games) {
            model->setData(index, QStringLiteral("Bilder des Spiels"), Qt::DisplayRole);
            model->setData(index, QDir::toNativeSeparators(games.toLocalFile()), Qt::ToolTipRole);
        }
    }
}

std::optional<QString> RunPicDialog(QWidget* parent, const TPictureStorePtr& pictures)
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
    NameGamesPictures(dialog);

    // The preview pane beside the file list.
    auto* preview = new TImage(&dialog, pictures);
    preview->setObjectName(QStringLiteral("PicPreview"));
    preview->SetQuiet(true);
    preview->SetProportional(true);
    preview->setMinimumSize(160, 160);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 2, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        preview->Clear();
        if (!QFileInfo(path).isFile())
            return;
        // The pane stays in place (the dialog's layout keeps its column), empty on failure.
        if (preview->LoadQuietly(path.toStdString()))
            preview->show();
    });
    // The list of types is as wide as its longest entry, so "Alle" shows every type it takes;
    // the dialog grows to make room.
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        types->setMinimumWidth(types->sizeHint().width());
    }
    dialog.resize(qMax(820, dialog.minimumSizeHint().width()), 480);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

} // namespace pellarino

// SPDX-License-Identifier: GPL-2.0-or-later
#include "PicDialog.h"

#include "Image.h"
#include "GameFiles.h"
#include "PictureFormats.h"
#include "PlainText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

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

namespace {

const QString kGamesPicturesName = QStringLiteral("Bilder des Spiels");

void NameGamesPicturesNow(QAbstractItemModel& model, const QUrl& games)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (index.data(Qt::UserRole + 1).toUrl() == games && index.data(Qt::DisplayRole).toString() != kGamesPicturesName) {
            model.setData(index, kGamesPicturesName, Qt::DisplayRole);
            model.setData(index, QDir::toNativeSeparators(games.toLocalFile()), Qt::ToolTipRole);
        }
    }
}

} // namespace

void NameGamesPictures(QFileDialog& dialog)
{
    // The game's folder and a German desktop's pictures folder are both called "Bilder": the
    // side bar's entry of the game's own gets a name of its own. Qt's side bar is a list view
    // over a model of places, one row per place, its URL under the role after UserRole. The
    // model names each place anew from the file system whenever it has read the folder (on the
    // screen that is after the dialog opens), so the name is given again whenever a row
    // changes; giving it changes the row once more, which then finds the name in place.
    const QUrl games = QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLatin1(kPicturesFolder))));
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!sidebar || !sidebar->model())
        return;
    QAbstractItemModel* model = sidebar->model();
    NameGamesPicturesNow(*model, games);
    QObject::connect(model, &QAbstractItemModel::dataChanged, &dialog, [model, games] { NameGamesPicturesNow(*model, games); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &dialog, [model, games] { NameGamesPicturesNow(*model, games); });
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

    // The preview pane beside the file list: the chosen picture with its proportions kept, and
    // below it its size in pixels, or why it cannot be shown.
    auto* pane = new QWidget(&dialog);
    pane->setObjectName(QStringLiteral("PicPreviewPane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    auto* preview = new TImage(pane, pictures);
    preview->setObjectName(QStringLiteral("PicPreview"));
    preview->SetQuiet(true);
    preview->SetProportional(true);
    preview->setMinimumWidth(180);
    preview->setFixedHeight(220);
    auto* caption = new QLabel(pane);
    caption->setObjectName(QStringLiteral("PicPreviewCaption"));
    // It shows a picture's failure, which names the file.
    ShowAsPlainText(*caption);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setFixedWidth(180);
    caption->setMinimumHeight(caption->fontMetrics().height() * 4);
    column->addWidget(preview);
    column->addWidget(caption);
    column->addStretch(1);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(pane, 1, grid->columnCount(), 2, 1);
    QObject::connect(preview, &TImage::Shown, caption, [caption](QSize natural) {
        if (natural.isValid())
            caption->setText(QStringLiteral("%1 × %2 Pixel").arg(natural.width()).arg(natural.height()));
    });
    QObject::connect(preview, &TImage::Failed, caption, &QLabel::setText);
    // The file chosen in the list, or named in the name field (typed, or taken from its list of
    // completions): each shown once.
    auto shownPath = std::make_shared<QString>();
    const auto show = [preview, caption, shownPath](const QString& path) {
        if (path == *shownPath)
            return;
        *shownPath = path;
        preview->Clear();
        caption->clear();
        if (!QFileInfo(path).isFile())
            return;
        // Opened, read and decoded on a worker, and drawn when it is there: a large photo or a
        // broken file keeps nobody waiting. The pane stays in place, with the failure's message.
        caption->setText(QStringLiteral("Bild wird geladen …"));
        preview->show();
        preview->LoadInBackground(path.toStdString());
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, show);
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(name, &QLineEdit::textChanged, preview, [&dialog, show](const QString& text) {
            if (!text.isEmpty())
                show(dialog.directory().absoluteFilePath(text));
        });
    // The list of types is as wide as its longest entry, so "Alle" shows every type it takes;
    // the dialog grows to make room.
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        types->setMinimumWidth(types->sizeHint().width());
    }
    // The list in detail: the names take the free width and are cut at their end, if at all;
    // size, type and date take what they need.
    dialog.setViewMode(QFileDialog::Detail);
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->setTextElideMode(Qt::ElideRight);
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int section = 1; section < header->count(); ++section)
            header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
    }
    dialog.resize(qMax(880, dialog.minimumSizeHint().width()), 520);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

} // namespace pellarino

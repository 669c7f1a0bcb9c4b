// SPDX-License-Identifier: GPL-2.0-or-later
#include "BildList.h"

#include "Application.h"
#include "DroppedFiles.h"
#include "ErrorReport.h"
#include "Image.h"
#include "WindowLook.h"
#include "ListBox.h"
#include "ListFileIO.h"
#include "MessageBoxes.h"
#include "PicDialog.h"
#include "PlainText.h"
#include "Text.h"
#include "Ueberschrift.h"

#include <QCollator>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QDropEvent>
#include <QTimer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>

#include <memory>
#include <set>

namespace pellarino {

TfrmBildList* frmBildList = nullptr;

namespace {

// The editor's rule for a picture already in the list: the same file name in any letter case,
// compared as the user's locale compares.
QCollator NameCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A field in the tooltip's colours: its background and its text together, so a dark palette
// with light tooltips keeps the text readable.
QPalette TooltipColours(QPalette palette)
{
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    return palette;
}

QString Shown(const std::string& bytes)
{
    return QString::fromStdString(BytesToUtf8(bytes));
}

} // namespace

TfrmBildList::TfrmBildList(QWidget* owner, TPictureStorePtr pictures) : QDialog(owner), FPictures(std::move(pictures))
{
    frmBildList = this;
    setObjectName(QStringLiteral("frmBildList"));
    setWindowTitle(QStringLiteral("Bilderliste bearbeiten"));
    ApplyWindowFont(this);
    // A client area of 630 x 394: room for the list and the preview beside it at the start.
    resize(630, 394);
    move(299, 286);

    OpenPicture = [this] { return RunPicDialog(this, FPictures); };
    AskHeading = [this]() -> std::optional<QString> {
        auto dialog = std::make_unique<TfrmUeberschrift>(this);
        if (dialog->exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog->edtUeber->text();
    };

    CreateControls();
    CreateMenus();

    connect(lbxBilder, &QListWidget::currentRowChanged, this, Handler([this](int row) {
        if (FSelecting)
            return;
        FEditor.Select(row);
        lbxBilderClick();
    }));
    connect(edtFullName, &QLineEdit::textChanged, this, [this] { RunHandler([this] { edtFullNameChange(); }); });

    setTabOrder(btnCancel, btnSave);
    setTabOrder(btnSave, Button1);
    setTabOrder(Button1, lbxBilder);
    setTabOrder(lbxBilder, edtFullName);

    RunHandler([this] { FormCreate(); });
    lbxBilder->setFocus();
}

void TfrmBildList::CreateControls()
{
    Panel2 = MakePanel(this, "Panel2");
    Button1 = new QPushButton(QStringLiteral("Neue Überschrift"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 9, 129, 25);
    btnSave = new QPushButton(QStringLiteral("Speichern"), Panel2);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->resize(75, 25);
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), Panel2);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->resize(75, 25);
    connect(Button1, &QPushButton::clicked, this, Handler([this] { Button1Click(); }));
    connect(btnSave, &QPushButton::clicked, this, Handler([this] { btnSaveClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    lblPruefung = new QLabel(Panel2);
    lblPruefung->setObjectName(QStringLiteral("lblPruefung"));
    lblPruefung->hide();
    FChecksShown.setSingleShot(true);
    FChecksShown.setInterval(400);
    connect(&FChecksShown, &QTimer::timeout, this, [this] { lblPruefung->setVisible(FChecks && FChecks->Running() > 0); });

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);

    Panel1 = MakePanel(Splitter1, "Panel1");
    lbxBilder = new TListBox(Panel1);
    lbxBilder->setObjectName(QStringLiteral("lbxBilder"));
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPixelSize(13);
    lbxBilder->setFont(mono);
    lbxBilder->setSelectionMode(QAbstractItemView::SingleSelection);
    lbxBilder->setContextMenuPolicy(Qt::CustomContextMenu);
    lbxBilder->setAccessibleName(QStringLiteral("Bilderliste"));
    // The mark of a picture that will fail is as high as the text, so its row keeps its height.
    const int mark = QFontMetrics(mono).height();
    lbxBilder->setIconSize(QSize(mark, mark));

    Panel3 = MakePanel(Splitter1, "Panel3");
    Panel5 = MakePanel(Panel3, "Panel5");
    imgVorschau = new TImage(Panel5, FPictures);
    imgVorschau->setObjectName(QStringLiteral("imgVorschau"));
    imgVorschau->SetQuiet(true);
    imgVorschau->setAccessibleName(QStringLiteral("Vorschau des gewählten Bildes"));
    Panel4 = MakePanel(Panel3, "Panel4");
    Label1 = new QLabel(QStringLiteral("Vollständiger Bildname"), Panel4);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(5, 6);
    edtFullName = new QLineEdit(Panel4);
    edtFullName->setObjectName(QStringLiteral("edtFullName"));
    edtFullName->setGeometry(5, 20, 308, 21);
    edtFullName->setAutoFillBackground(true);
    Label1->setBuddy(edtFullName);
    // At first writable, yet in the tooltip colours.
    SetFieldMode(false);
    edtFullName->setPalette(TooltipColours(edtFullName->palette()));

    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(Panel3);
    Splitter1->setSizes({305, 322});
    Splitter1->setStretchFactor(1, 1);
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { FormResize(); });
    Panel1->installEventFilter(this);
    Panel3->installEventFilter(this);
    // Photos dragged from a file manager are dropped on the list.
    lbxBilder->setAcceptDrops(true);
    lbxBilder->viewport()->setAcceptDrops(true);
    lbxBilder->viewport()->installEventFilter(this);
}

void TfrmBildList::CreateMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The shortcut column shows the German key names; the keys themselves belong to the list.
    popNew = PopupMenu1->addAction(QStringLiteral("Bild hinzufügen\tEinfg"), this, Handler([this] { popNewClick(); }));
    popDelete = PopupMenu1->addAction(QStringLiteral("Bild entfernen\tEntf"), this, Handler([this] { popDeleteClick(); }));
    connect(lbxBilder, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(lbxBilder->viewport()->mapToGlobal(pos)); });
    auto* insertKey = new QShortcut(QKeySequence(Qt::Key_Insert), lbxBilder, nullptr, nullptr, Qt::WidgetShortcut);
    auto* deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), lbxBilder, nullptr, nullptr, Qt::WidgetShortcut);
    connect(insertKey, &QShortcut::activated, this, Handler([this] { popNewClick(); }));
    connect(deleteKey, &QShortcut::activated, this, Handler([this] { popDeleteClick(); }));
}

void TfrmBildList::SetWholePreview(bool whole)
{
    imgVorschau->SetProportional(whole);
}

TListCheck& TfrmBildList::Checks()
{
    if (!FChecks) {
        FChecks = std::make_unique<TListCheck>(FPictures, FCardSize, CheckLoad);
        // Once per hand-out of results: a pass over the rows for each of a thousand results would
        // hold the window.
        FChecks->OnChanged = [this] {
            if (!FMarksScheduled) {
                FMarksScheduled = true;
                QTimer::singleShot(0, this, [this] {
                    FMarksScheduled = false;
                    ShowChecks();
                });
            }
        };
        FChecks->OnAddedFailed = [this](const std::vector<TListCheck::TFailed>& failed) {
            // From the event loop: the checks' results are being handed out.
            QTimer::singleShot(0, this, [this, text = TListCheck::AddedFailedMessage(failed)] {
                RunHandler([&] { MessageBoxes().Information(text); });
            });
        };
    }
    return *FChecks;
}

void TfrmBildList::ShowChecks()
{
    if (!FChecks)
        return;
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const auto& lines = FEditor.Lines();
    for (int i = 0; i < lbxBilder->count() && i < static_cast<int>(lines.size()); ++i) {
        QListWidgetItem* item = lbxBilder->item(i);
        const QString message = FChecks->FailureOf(lines[static_cast<std::size_t>(i)]).value_or(QString());
        if (item->data(Qt::AccessibleDescriptionRole).toString() == message)
            continue;
        // The line stays as it is; the symbol beside it and its tooltip say why it will fail,
        // and assistive technology reads the reason with the line.
        item->setIcon(message.isEmpty() ? QIcon() : warning);
        item->setToolTip(PlainToolTip(message));
        item->setData(Qt::AccessibleDescriptionRole, message);
    }
    const int running = FChecks->Running();
    if (running == 0) {
        FChecksShown.stop();
        lblPruefung->hide();
        return;
    }
    lblPruefung->setText(running == 1 ? QStringLiteral("Ein Bild wird geprüft …") : QStringLiteral("%1 Bilder werden geprüft …").arg(running));
    if (!lblPruefung->isVisible() && !FChecksShown.isActive())
        FChecksShown.start();
}

TfrmBildList::~TfrmBildList()
{
    if (frmBildList == this)
        frmBildList = nullptr;
}

void TfrmBildList::FormCreate()
{
    LoadList();
    if (FEditor.Count() > 2) {
        SelectRow(2);
        lbxBilderClick();
    }
}

void TfrmBildList::LoadList()
{
    // Empty first: when the file cannot be read the editor shows an empty list.
    FEditor.Load({});
    SyncRows();
    FListUnread = true;
    // What was read is noted, so a save can tell whether another copy of the program saved in between.
    FEditor.Load(ReadListFile(&FReadStamp));
    FListUnread = false;
    SyncRows();
}

void TfrmBildList::SyncRows()
{
    const auto& rows = FEditor.Rows();
    FSelecting = true;
    auto done = qScopeGuard([this] { FSelecting = false; });
    if (lbxBilder->count() != static_cast<int>(rows.size())) {
        lbxBilder->clear();
        QStringList texts;
        texts.reserve(static_cast<int>(rows.size()));
        for (const auto& row : rows)
            texts << Shown(row);
        lbxBilder->addItems(texts);
    } else {
        for (int i = 0; i < lbxBilder->count(); ++i) {
            const QString text = Shown(rows[static_cast<std::size_t>(i)]);
            if (lbxBilder->item(i)->text() != text)
                lbxBilder->item(i)->setText(text);
        }
    }
    if (FEditor.Selected() >= 0)
        lbxBilder->setCurrentRow(FEditor.Selected());
    ShowChecks();
}

void TfrmBildList::SelectRow(int row)
{
    FEditor.Select(row);
    FSelecting = true;
    if (row >= 0) {
        lbxBilder->setCurrentRow(row);
        lbxBilder->scrollToItem(lbxBilder->item(row));
    } else {
        lbxBilder->setCurrentRow(-1);
    }
    FSelecting = false;
}

void TfrmBildList::SetFieldMode(bool readOnly)
{
    edtFullName->setReadOnly(readOnly);
    QPalette pal = edtFullName->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    pal.setColor(QPalette::Text, palette().color(QPalette::Text));
    edtFullName->setPalette(readOnly ? TooltipColours(pal) : pal);
}

void TfrmBildList::lbxBilderClick()
{
    TListEditor::TLineView view;
    if (!FEditor.ShowSelected(view))
        return;
    SetFieldMode(view.ReadOnly);
    const QString text = QString::fromStdString(view.FieldText);
    if (edtFullName->text() != text)
        edtFullName->setText(text);
    if (view.Preview == TListEditor::TLineView::TPreview::Hide) {
        imgVorschau->hide();
    } else if (view.Preview == TListEditor::TLineView::TPreview::Load) {
        // A picture that fails hides the preview once that is known.
        imgVorschau->show();
        imgVorschau->LoadInBackground(view.PicturePath);
    }
}

void TfrmBildList::edtFullNameChange()
{
    if (FEditor.Selected() < 0)
        return;
    FEditor.HeadingEdit(edtFullName->text().toStdString());
    SyncRows();
}

void TfrmBildList::popNewClick()
{
    if (FEditor.Selected() < 0)
        return;
    const QString noted = QDir::currentPath();
    // The dialog may change the current directory; it is set again in every case.
    auto restore = qScopeGuard([&] { QDir::setCurrent(noted); });
    const auto chosen = OpenPicture();
    if (!chosen)
        return;
    // Stored as the system writes paths: C:\Users\... on Windows, as lists made there always were.
    const std::string full = QDir::toNativeSeparators(*chosen).toStdString();
    const QString name = QString::fromStdString(FileNamePart(full));

    const QCollator collator = NameCollator();
    const int duplicate = FEditor.FindRow([&](const std::string& row) { return collator.compare(QString::fromStdString(row), name) == 0; });
    if (duplicate >= 0) {
        SelectRow(duplicate);
        QDir::setCurrent(noted);
        lbxBilderClick();
        MessageBoxes().Information(QStringLiteral("\"%1\"\nDas Bild steht schon in der Bilderliste").arg(name));
        return;
    }
    const std::string line = Utf8ToStoredBytes(full);
    const int row = FEditor.InsertPicture(line);
    Checks().CheckAdded({line});
    SyncRows();
    QDir::setCurrent(noted);
    SelectRow(row);
    lbxBilderClick();
}

void TfrmBildList::AddDropped(const QList<QUrl>& urls, int row)
{
    const TDroppedFiles dropped = CollectDroppedFiles(urls);
    // The duplicate test of the dialog, also among the files of this drop; a sorted set of the
    // names keeps a drop of thousands quick.
    const QCollator collator = NameCollator();
    const auto before = [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; };
    std::set<QString, decltype(before)> names(before);
    for (const auto& shown : FEditor.Rows())
        names.insert(Shown(shown));
    TLines lines;
    QStringList duplicates;
    for (const QString& path : dropped.Pictures) {
        const std::string full = QDir::toNativeSeparators(path).toStdString();
        if (!names.insert(QString::fromStdString(FileNamePart(full))).second) {
            duplicates << path;
            continue;
        }
        lines.push_back(Utf8ToStoredBytes(full));
    }
    const int first = FEditor.InsertPictures(row, lines);
    Checks().CheckAdded(lines);
    SyncRows();
    if (first >= 0) {
        SelectRow(first);
        lbxBilderClick();
    }
    const QString passedOver = PassedOverMessage(duplicates, dropped.Others);
    if (!passedOver.isEmpty())
        MessageBoxes().Information(passedOver);
}

void TfrmBildList::popDeleteClick()
{
    if (FEditor.Selected() < 0)
        return;
    const QString name = Shown(FEditor.RemovalName());
    if (!MessageBoxes().Confirm(QStringLiteral("Soll das Bild \"%1\" wirklich entfernt werden?").arg(name)))
        return;
    FEditor.RemoveSelected();
    SyncRows();
    if (FEditor.Selected() >= 0) {
        SelectRow(FEditor.Selected());
        lbxBilderClick();
    } else {
        SelectRow(-1);
    }
}

void TfrmBildList::Button1Click()
{
    const auto text = AskHeading();
    if (!text)
        return;
    const std::string heading = text->toStdString();
    switch (FEditor.AddHeading(heading)) {
    case TListEditor::THeadingResult::Empty:
        return;
    case TListEditor::THeadingResult::TooShort:
        MessageBoxes().Information(QString::fromStdString(Trim(heading)) + QStringLiteral(" ist keine zulässige Überschrift"));
        return;
    case TListEditor::THeadingResult::Added:
        break;
    }
    SyncRows();
    SelectRow(FEditor.Selected());
    lbxBilderClick();
    MessageBoxes().Information(QStringLiteral("Die neue Überschrift wurde hinten angefügt"));
}

void TfrmBildList::btnSaveClick()
{
    // Another copy of the program (or another editor) changed the list since it was read: its
    // changes would be lost without a word. "Nein" keeps this window open with its edits.
    if (!FListUnread && ListFileStamp() != FReadStamp &&
        !MessageBoxes().Confirm(QStringLiteral("Die Bilderliste wurde inzwischen an anderer Stelle geändert. "
                                               "Soll sie trotzdem mit dieser Fassung überschrieben werden?")))
        return;
    // The window closes with OK whether or not the writing succeeded; a failed writing
    // leaves the old file as it was.
    setResult(QDialog::Accepted);
    RunHandler([this] {
        // An empty editor over a list that merely could not be read must not replace it.
        if (FListUnread && ListFileExists())
            MessageBoxes().Information(QStringLiteral("Die vorhandene Bilderliste %1 konnte nicht gelesen werden und bleibt "
                                                      "unverändert.").arg(QString::fromLatin1(kListFileName)));
        else
            WriteListFile(FEditor.Lines());
    });
    accept();
}

void TfrmBildList::FormResize()
{
    edtFullName->setGeometry(5, edtFullName->y(), qMax(0, Panel5->width() - 10), edtFullName->height());
}

void TfrmBildList::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int bar = 41;
    Panel2->setGeometry(0, height() - bar, width(), bar);
    // "Speichern" and "Abbrechen" keep their distance to the right edge as the window grows: at
    // 460 and 548 in the first width of 630.
    constexpr int kFirstWidth = 630, kSaveLeft = 460, kCancelLeft = 548;
    btnSave->move(width() - (kFirstWidth - kSaveLeft), 9);
    btnCancel->move(width() - (kFirstWidth - kCancelLeft), 9);
    const int statusLeft = Button1->geometry().right() + 12;
    lblPruefung->setGeometry(statusLeft, 9, qMax(0, btnSave->x() - 8 - statusLeft), 25);
    Splitter1->setGeometry(0, 0, width(), height() - bar);
    FormResize();
}

void TfrmBildList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every line is checked as the editor opens; a line that will fail is only marked.
    if (!FOpenChecked) {
        FOpenChecked = true;
        Checks().Check(FEditor.Lines());
        ShowChecks();
    }
    FormResize();
    // Only now does the list know its height: show the selected row without hiding the rows above.
    lbxBilder->scrollToTop();
    if (QListWidgetItem* current = lbxBilder->currentItem())
        lbxBilder->scrollToItem(current, QAbstractItemView::EnsureVisible);
}

bool TfrmBildList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbxBilder->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!drag->mimeData()->hasUrls())
                return false;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData()->hasUrls())
                return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            const QModelIndex under = lbxBilder->indexAt(drop->position().toPoint());
            const int row = under.isValid() ? under.row() : lbxBilder->count();
            const QList<QUrl> urls = drop->mimeData()->urls();
            // After the drop has ended: the file manager is not kept waiting for the box.
            QTimer::singleShot(0, this, [this, urls, row] { RunHandler([&] { AddDropped(urls, row); }); });
            return true;
        }
        default:
            break;
        }
    }
    if (event->type() == QEvent::Resize) {
        if (watched == Panel1) {
            lbxBilder->setGeometry(Panel1->contentsRect());
        } else if (watched == Panel3) {
            const QRect inside = Panel3->contentsRect();
            const int strip = 47;
            Panel4->setGeometry(inside.left(), inside.bottom() + 1 - strip, inside.width(), strip);
            Panel5->setGeometry(inside.left(), inside.top(), inside.width(), inside.height() - strip);
            imgVorschau->setGeometry(Panel5->contentsRect());
            FormResize();
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pellarino

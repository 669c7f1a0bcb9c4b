// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "ListCheck.h"
#include "ListEditor.h"
#include "ListFileIO.h"
#include "PictureStore.h"

#include <QDialog>
#include <QList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QSplitter;

namespace pellarino {

class TImage;
class TListBox;

// The picture list editor "Bilderliste bearbeiten".
class TfrmBildList : public QDialog {
    Q_OBJECT
public:
    // The previews keep what they decode in pictures, the game's own store.
    TfrmBildList(QWidget* owner, TPictureStorePtr pictures);
    ~TfrmBildList() override;

    // The preview shows the whole picture with its proportions kept ("Fotos zuschneiden"), else
    // stretched over its pane.
    void SetWholePreview(bool whole);
    // The size the pictures are checked at: the board's cards' (before the editor is shown).
    void SetCardSize(QSize size) { FCardSize = size; }
    // The check of the list's pictures, begun when the editor is first shown.
    TListCheck& Checks();

    // The open-picture dialog and the heading dialog; tests answer them.
    std::function<std::optional<QString>()> OpenPicture;
    std::function<std::optional<QString>()> AskHeading;
    // How the check loads a picture; tests may hold it up. Empty: as the game loads it.
    TListCheck::TLoad CheckLoad;

    const TListEditor& Editor() const { return FEditor; }

    void LoadList();
    void lbxBilderClick();
    void edtFullNameChange();
    void popNewClick();
    void popDeleteClick();
    // Files and folders dropped on the list at row (its count: below the last row): each
    // picture as if chosen in the open-picture dialog, in the dropped order; what was passed
    // over is told in one box.
    void AddDropped(const QList<QUrl>& urls, int row);
    void Button1Click();
    void btnSaveClick();
    void FormResize();

    QFrame* Panel2;
    QPushButton* Button1;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QSplitter* Splitter1;
    QFrame* Panel1;
    TListBox* lbxBilder;
    QFrame* Panel3;
    QFrame* Panel4;
    QLabel* Label1;
    QLabel* lblPruefung; // tells that checks are running, once they take longer than a moment
    QLineEdit* edtFullName;
    QFrame* Panel5;
    TImage* imgVorschau;
    QMenu* PopupMenu1;
    QAction* popNew;
    QAction* popDelete;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPictureStorePtr FPictures;
    void CreateControls();
    void CreateMenus();
    void FormCreate();
    void SyncRows();
    void SelectRow(int row);
    void SetFieldMode(bool readOnly);
    // Marks the rows whose pictures fail, and tells whether checks are running.
    void ShowChecks();

    TListEditor FEditor;
    bool FSelecting = false;
    // The list file is there but could not be read: a save keeps it.
    bool FListUnread = false;
    TListFileStamp FReadStamp;
    QSize FCardSize{200, 200};
    std::unique_ptr<TListCheck> FChecks;
    bool FOpenChecked = false;
    bool FMarksScheduled = false;
    QTimer FChecksShown; // a moment after checks began
};

extern TfrmBildList* frmBildList;

} // namespace pellarino

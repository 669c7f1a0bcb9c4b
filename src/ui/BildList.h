// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "ListEditor.h"
#include "ListFileIO.h"
#include "PictureStore.h"

#include <QDialog>
#include <QList>
#include <QUrl>

#include <functional>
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

    // The open-picture dialog and the heading dialog; tests answer them.
    std::function<std::optional<QString>()> OpenPicture;
    std::function<std::optional<QString>()> AskHeading;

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

    TListEditor FEditor;
    bool FSelecting = false;
    // The list file is there but could not be read: a save keeps it.
    bool FListUnread = false;
    TListFileStamp FReadStamp;
};

extern TfrmBildList* frmBildList;

} // namespace pellarino

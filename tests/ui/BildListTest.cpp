// SPDX-License-Identifier: GPL-2.0-or-later
#include "BildList.h"
#include "Image.h"
#include "ListCheck.h"
#include "FileSizeLimit.h"
#include "ListBox.h"
#include "PicDialog.h"
#include "PictureFixtures.h"
#include "Ueberschrift.h"
#include "UiFixtures.h"

#include <QComboBox>
#include <QFileDialog>
#include <QStyleOptionComboBox>
#include <QFileSystemModel>
#include <QMimeData>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>
#include <QtTest>

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>


using namespace pellarino;

namespace {

// Drives the editor of the picture list, its picture and heading dialogs and the check of its
// pictures through real widgets. The tests write the list into a temporary game folder first,
// because the editor reads it as it is constructed, then act on rows and compare the rows, the
// recorded message boxes and the saved bytes. Modal dialogs are operated from timers started
// before the blocking call. This shared list gives eight rows: 0 and 1 a heading with its
// underline, 2 and 3 pictures, 4 blank, 5 and 6 the second heading, 7 a picture.
const QByteArray kList = ";Tiere\r\n;=====\r\nBilder\\Tiere\\Bild00.jpg\r\nBilder\\Tiere\\Bild01.jpg\r\n\r\n;Obst\r\n;====\r\nBilder\\Tiere\\Bild02.jpg\r\n";

// The open-picture dialog replaced by a count of its openings.
void CountPictureDialogs(TfrmBildList& editor, int& dialogs)
{
    // Returning nothing stands for a cancelled dialog, so counting the openings changes no row.
    // The counter is held by reference and must live as long as the editor uses this hook.
    editor.OpenPicture = [&dialogs]() -> std::optional<QString> {
        ++dialogs;
        return std::nullopt;
    };
}

// Gives the rows as the user sees them: a picture by its file name without the folder, a heading
// without its semicolon.
QStringList Rows(const TfrmBildList& editor)
{
    QStringList rows;
    for (int i = 0; i < editor.lbxBilder->count(); ++i)
        rows << editor.lbxBilder->item(i)->text();
    return rows;
}

// Drops local files on the editor's list, on the given row (or below the last one), as a file
// manager does.
void DropOn(TfrmBildList& editor, const QList<QUrl>& urls, int row)
{
    QMimeData data;
    data.setUrls(urls);
    // Qt's item views get their drag and drop events through the viewport, not through the list
    // widget itself.
    QWidget* viewport = editor.lbxBilder->viewport();
    // For a row past the end, a point three pixels above the bottom edge is used. It lies below
    // the last row only as long as the rows do not fill the viewport.
    const QPoint at = row < editor.lbxBilder->count() ? editor.lbxBilder->visualItemRect(editor.lbxBilder->item(row)).center()
                                                      : QPoint(5, viewport->height() - 3);
    // A drop only follows an enter event that was accepted, so both are sent, with the same
    // position and data.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropEvent(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dropEvent);
    QVERIFY(dropEvent.isAccepted());
    // Lets work run that the drop has posted to the event loop, before the caller looks at the
    // rows.
    QCoreApplication::processEvents();
}

} // namespace

class BildListTest : public QObject {
    Q_OBJECT
private slots:
    void OpeningSelectsTheThirdRowOnlyWhenThereAreMoreThanTwo()
    {
        // The limit lies between two rows and three: two pictures leave the selection at -1, the
        // eight rows of kList select index 2, its first picture.
        const struct {
            QByteArray List;
            int Selected;
            QString Field;
        } cases[] = {
            {"", -1, ""},
            {"a.jpg\r\n", -1, ""},
            {"a.jpg\r\nb.jpg\r\n", -1, ""},
            {kList, 2, "Bilder\\Tiere\\Bild00.jpg"},
        };
        for (const auto& c : cases) {
            TGameFolder folder;
            folder.WriteList(c.List);
            TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
            QCOMPARE(editor.lbxBilder->currentRow(), c.Selected);
            QCOMPARE(editor.edtFullName->text(), c.Field);
            // The field is read-only exactly in the case with a selected picture. With nothing
            // selected it stays writable, but empty.
            QCOMPARE(editor.edtFullName->isReadOnly(), c.Selected >= 0);
            if (c.Selected >= 0) {
                // The picture is loaded in the background, so its presence can only be asked after
                // waiting.
                QVERIFY(editor.imgVorschau->WaitForPicture(10000));
                QVERIFY(editor.imgVorschau->HasPicture());
            }
        }
    }

    void NothingIsSelectedUntilTheUserSelects()
    {
        // From no row to two rows, all below the number at which opening selects a row by itself.
        const QByteArray lists[] = {"", ";Tiere\r\n;==\r\n", "a.jpg\r\n", "a.jpg\r\nb.jpg\r\n"};
        for (const QByteArray& list : lists) {
            TGameFolder folder;
            folder.WriteList(list);
            TRecordingBoxes boxes;
            TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
            int dialogs = 0;
            CountPictureDialogs(editor, dialogs);
            editor.show();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            // The focus comes back to the list, as after a message box.
            editor.btnCancel->setFocus();
            // Qt's item views make a row current on their own when the focus arrives and none is.
            // The list must suppress that, or a later Delete would hit a row nobody chose.
            editor.lbxBilder->setFocus(Qt::ActiveWindowFocusReason);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.lbxBilder));
            QCOMPARE(editor.lbxBilder->currentRow(), -1);
            QVERIFY(editor.lbxBilder->selectedItems().isEmpty());
            QCOMPARE(editor.edtFullName->text(), QString());
            // With nothing selected neither key may do anything: no dialog, no question, no change
            // of the rows.
            QTest::keyClick(editor.lbxBilder, Qt::Key_Insert);
            QTest::keyClick(editor.lbxBilder, Qt::Key_Delete);
            QCOMPARE(dialogs, 0);
            QCOMPARE(boxes.Shown, QStringList());
            // Each line of the file is one row, so the number of line feeds is the number of rows
            // expected.
            QCOMPARE(editor.lbxBilder->count(), list.count('\n'));
            QTest::mouseClick(editor.btnSave, Qt::LeftButton);
            QVERIFY(!editor.isVisible());
            // A save without edits gives back the same bytes.
            QCOMPARE(folder.ReadList(), list);

            if (list.isEmpty())
                continue;
            // A key that moves selects the first row and shows it, as a click does.
            TfrmBildList again(nullptr, std::make_shared<TPictureStore>());
            // A second editor, since the first was closed by its save. The empty list was left out
            // above, as it has no row to move to.
            again.show();
            QVERIFY(QTest::qWaitForWindowActive(&again));
            again.lbxBilder->setFocus(Qt::ActiveWindowFocusReason);
            QTest::keyClick(again.lbxBilder, Qt::Key_Down);
            QCOMPARE(again.lbxBilder->currentRow(), 0);
            // The widget's row and the selection the editor works with must agree; deleting and
            // adding go by the latter.
            QCOMPARE(again.Editor().Selected(), 0);
            QVERIFY(!again.edtFullName->text().isEmpty());
        }
    }

    void AListThatCouldNotBeReadIsNeverOverwritten()
    {
        struct TCase {
            const char* Name;
            QString OpenError;
        };
        // Three ways in which reading fails. In the first two something is there that a save would
        // destroy; in the last there is nothing to protect.
        const TCase cases[] = {{"too large", "error: Datei Bilderliste.TXT ist zu groß."},
                               {"FIFO", "error: Datei Bilderliste.TXT kann nicht geöffnet werden."},
                               {"missing", "error: Datei Bilderliste.TXT kann nicht geöffnet werden."}};
        for (const TCase& c : cases) {
            TGameFolder folder;
            const QString path = folder.Path(QStringLiteral("Bilderliste.TXT"));
            // The game folder brings a list of its own, which must go before the case is set up.
            QFile::remove(path);
            const std::string name = c.Name;
            if (name == "too large") {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QVERIFY(file.resize(16 * 1024 * 1024 + 1)); // sparse: costs no disk
            } else if (name == "FIFO") {
                // An ordinary open of a FIFO for reading waits until somebody writes. The editor
                // has to refuse it, or this test would hang in the constructor.
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
            }
            TRecordingBoxes boxes;
            TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
            // The error is shown during construction already, before the window is visible.
            QCOMPARE(boxes.Shown, QStringList {c.OpenError});
            QCOMPARE(editor.lbxBilder->count(), 0);
            editor.show();
            QTest::mouseClick(editor.btnSave, Qt::LeftButton);
            QVERIFY(!editor.isVisible());
            const QFileInfo after(path);
            if (name == "missing") {
                // Nothing was there to keep: the save makes the (empty) list.
                QCOMPARE(boxes.Shown.size(), 1);
                QVERIFY(after.isFile());
                continue;
            }
            // The second box comes from the save. It is an info and not an error, and the window
            // has closed all the same.
            QCOMPARE(boxes.Shown.size(), 2);
            QCOMPARE(boxes.Shown[1], QStringLiteral("info: Die vorhandene Bilderliste Bilderliste.TXT konnte nicht gelesen "
                                                    "werden und bleibt unverändert."));
            // The size proves that the large file was left alone; for the FIFO it is enough that
            // the path still exists and has not been replaced by a regular file.
            if (name == "too large")
                QCOMPARE(after.size(), 16 * 1024 * 1024 + 1);
            else
                QVERIFY(!after.isFile() && after.exists());
        }
    }

    void ASaveOverTheChangesOfAnotherCopyIsAskedFirst()
    {
        const QByteArray theirs = ";Tiere\r\n;=====\r\nBilder\\Tiere\\Bild05.jpg\r\n";
        // Both answers to the question are played through, each with a fresh folder and editor.
        for (const bool overwrite : {false, true}) {
            TGameFolder folder;
            folder.WriteList(kList);
            TRecordingBoxes boxes;
            boxes.Answer = overwrite;
            TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
            editor.show();
            // Row 7 is the last picture of the list.
            editor.lbxBilder->setCurrentRow(7);
            editor.popDeleteClick(); // an edit of our own (the question answered as the case says)
            boxes.Shown.clear();
            boxes.Answer = overwrite;
            // Seven rows when the deletion was confirmed, eight when the same answer refused it.
            // Either way this number must survive a refused save.
            const int rows = editor.lbxBilder->count();
            // Meanwhile another copy of the program saves its own list.
            QFile::remove(folder.Path(QStringLiteral("Bilderliste.TXT")));
            folder.WriteList(theirs);
            // The file now differs from what this editor once read, which the save has to notice
            // before it writes.
            QTest::mouseClick(editor.btnSave, Qt::LeftButton);
            QCOMPARE(boxes.Shown.size(), 1);
            QVERIFY(boxes.Shown[0].startsWith(QStringLiteral("confirm: Die Bilderliste wurde inzwischen")));
            if (overwrite) {
                QVERIFY(!editor.isVisible());
                // Confirmed: the other copy's list has been replaced by the editor's rows.
                QVERIFY(folder.ReadList() != theirs);
            } else {
                // "Nein": their list stays, and the editor stays open with our edits.
                QVERIFY(editor.isVisible());
                QCOMPARE(editor.lbxBilder->count(), rows);
                QCOMPARE(folder.ReadList(), theirs);
            }
        }
        // Nothing changed in between: no question.
        TGameFolder folder;
        // The counterpart: same steps without a foreign change, so that a question asked on every
        // save would be caught.
        folder.WriteList(kList);
        TRecordingBoxes boxes;
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.show();
        QTest::mouseClick(editor.btnSave, Qt::LeftButton);
        QCOMPARE(boxes.Shown, QStringList());
        QVERIFY(!editor.isVisible());
    }

    void ThePreviewShowsAPhotoUpright()
    {
        TGameFolder folder;
        // Stored on its side with the orientation "turn a quarter clockwise": its stored top
        // left corner (red) is seen top right.
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/Hochkant.jpg")),
                                    fixtures::JpegWithExif(fixtures::CornerMarked(96, 48), 6)));
        folder.WriteList("Bilder\\Hochkant.jpg\r\n");
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.lbxBilder->setCurrentRow(0);
        QVERIFY(editor.imgVorschau->WaitForPicture());
        QVERIFY(editor.imgVorschau->HasPicture());
        // The widget as drawn is examined, not the loaded image, so a turn that is lost while
        // painting is caught as well.
        const QImage shown = editor.imgVorschau->grab().toImage();
        // Eight pixels in from the edges keeps the sample inside the coloured corner. The bounds
        // below are loose because JPEG does not keep colours exactly.
        const QRgb topRight = shown.pixel(shown.width() - 8, 8);
        // A quarter turn clockwise brings the stored bottom left corner up here. Blue in this
        // place tells a real turn from a mere mirroring, which would also put red at the top
        // right.
        const QRgb topLeft = shown.pixel(8, 8);
        QVERIFY2(qRed(topRight) > 180 && qGreen(topRight) < 90, qPrintable(QColor(topRight).name()));
        QVERIFY2(qBlue(topLeft) > 180 && qRed(topLeft) < 90, qPrintable(QColor(topLeft).name()));
    }

    void APreviewThatFailsShowsNoBoxAndHides()
    {
        TGameFolder folder;
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/kaputt.jpg")), fixtures::JpegWithDamagedData()));
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Bilder/gut.jpg")), fixtures::Jpeg(fixtures::Pattern(40, 30, Qt::green))));
        folder.WriteList("Bilder\\fehlt.jpg\r\nBilder\\kaputt.jpg\r\nBilder\\gut.jpg\r\n");
        TRecordingBoxes boxes;
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Missing (fails while loading), damaged past its header (fails while decoding), sound.
        const bool shown[] = {false, false, true};
        for (int row = 0; row < 3; ++row) {
            editor.lbxBilder->setCurrentRow(row);
            // The result is not checked here, since two of the three rows have no picture to wait
            // for. What counts is whether the preview is visible afterwards.
            editor.imgVorschau->WaitForPicture(5000);
            // Two rounds, so that events posted during the first are handled too before visibility
            // is checked.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(editor.imgVorschau->isVisible(), shown[row]);
        }
        // One check for all three rows: moving through a list with bad pictures must not stop the
        // user with boxes.
        QCOMPARE(boxes.Shown, QStringList());
    }

    void TheWindowIsLaidOutWithItsListPreviewAndButtons()
    {
        TGameFolder folder;
        folder.WriteList(kList);
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Bilderliste bearbeiten"));
        // The semicolons of headings and the folders of pictures are gone, and the empty line
        // remains a row of its own.
        QCOMPARE(Rows(editor), (QStringList{"Tiere", "=====", "Bild00.jpg", "Bild01.jpg", "", "Obst", "====", "Bild02.jpg"}));
        QCOMPARE(editor.lbxBilder->font().pixelSize(), 13);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.lbxBilder));
        QVERIFY(editor.btnSave->isDefault());
        // Qt's menus show the part after the tab in the shortcut column, but it binds no key. That
        // the keys work is tested separately.
        QCOMPARE(editor.popNew->text(), QStringLiteral("Bild hinzufügen\tEinfg"));
        QCOMPARE(editor.popDelete->text(), QStringLiteral("Bild entfernen\tEntf"));
        QCOMPARE(editor.edtFullName->x(), 5);
        // Five pixels are left free on each side, hence 10 less than the panel. The same must hold
        // after the resize below.
        QCOMPARE(editor.edtFullName->width(), editor.Panel5->width() - 10);
        editor.resize(900, 500);
        QCOMPARE(editor.edtFullName->width(), editor.Panel5->width() - 10);
        // The button keeps its distance to the right edge: in a window 900 wide it ends at 893.
        QCOMPARE(editor.btnCancel->x() + editor.btnCancel->width(), 900 - 7);
    }

    void PictureRowsAreReadOnlyAndHeadingRowsEditTheHeading()
    {
        TGameFolder folder;
        folder.WriteList(kList);
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        // Row 2, a picture, is selected after opening, so the field is read-only. It shows that by
        // taking the tooltip's background colour.
        const QColor tooltip = editor.edtFullName->palette().color(QPalette::ToolTipBase);
        QCOMPARE(editor.edtFullName->palette().color(QPalette::Base), tooltip);
        editor.lbxBilder->setCurrentRow(6); // the underline row of "Obst"
        // A heading covers two rows. Either of them brings up the text of the heading, never the
        // row of equals signs.
        QCOMPARE(editor.edtFullName->text(), QStringLiteral("Obst"));
        QVERIFY(!editor.edtFullName->isReadOnly());
        QCOMPARE(editor.edtFullName->palette().color(QPalette::Base), editor.palette().color(QPalette::Base));
        editor.lbxBilder->setCurrentRow(5);
        QCOMPARE(editor.edtFullName->text(), QStringLiteral("Obst"));
        // The keys are appended to the text in the field: "Obst" and "baum" make eight letters, so
        // the underline has to grow from four signs to eight.
        QTest::keyClicks(editor.edtFullName, "baum");
        QCOMPARE(Rows(editor).mid(5, 2), (QStringList{"Obstbaum", "========"}));
        editor.lbxBilder->setCurrentRow(4); // a blank row: empty, read-only, no preview
        QCOMPARE(editor.edtFullName->text(), QString());
        QVERIFY(editor.edtFullName->isReadOnly());
        QVERIFY(!editor.imgVorschau->isVisibleTo(&editor));
        QCOMPARE(editor.edtFullName->palette().color(QPalette::Base), tooltip);
        // Moving to the blank row empties the field. That change must not be taken for typing and
        // written back into the heading selected before.
        QCOMPARE(Rows(editor).mid(5, 2), (QStringList{"Obstbaum", "========"}));
    }

    void EnterInTheListOrTheFieldSavesAndCloses()
    {
        for (const bool inField : {false, true}) {
            TGameFolder folder;
            // Written with bare line feeds, so that the CR LF in the comparison at the end proves
            // the file was really saved. Three rows also mean that the picture in row 2 is
            // selected at once.
            folder.WriteList(";Tiere\n;=====\nBilder\\Tiere\\Bild00.jpg\n");
            TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            // With a picture selected the field is read-only, and Enter must work in it
            // nevertheless.
            QWidget* target = inField ? static_cast<QWidget*>(editor.edtFullName) : editor.lbxBilder;
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QCOMPARE(editor.result(), int(QDialog::Accepted));
            QVERIFY(!editor.isVisible());
            QCOMPARE(folder.ReadList(), QByteArray(";Tiere\r\n;=====\r\nBilder\\Tiere\\Bild00.jpg\r\n"));
        }
    }

    void EscapeCancelsWithoutWriting()
    {
        TGameFolder folder;
        // Bare line feeds again: a save would turn them into CR LF, so unchanged bytes show that
        // nothing was written.
        folder.WriteList(";Tiere\n;=====\nBilder\\Tiere\\Bild00.jpg\n");
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::keyClick(editor.lbxBilder, Qt::Key_Escape);
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(folder.ReadList(), QByteArray(";Tiere\n;=====\nBilder\\Tiere\\Bild00.jpg\n"));
    }

    void InsertAndDeleteActInTheListButNotInTheField()
    {
        TGameFolder folder;
        folder.WriteList(kList);
        TRecordingBoxes boxes;
        // The question about deleting is answered with no, which lets the test count the question
        // and still find all eight rows at the end.
        boxes.Answer = false;
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        int dialogs = 0;
        CountPictureDialogs(editor, dialogs);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // In the field these keys belong to text editing. If they reached the list's commands, the
        // counters below would not stay at zero.
        editor.edtFullName->setFocus();
        QTest::keyClick(editor.edtFullName, Qt::Key_Insert);
        QTest::keyClick(editor.edtFullName, Qt::Key_Delete);
        QCOMPARE(dialogs, 0);
        QVERIFY(boxes.Shown.isEmpty());
        editor.lbxBilder->setFocus();
        QTest::keyClick(editor.lbxBilder, Qt::Key_Insert);
        QTest::keyClick(editor.lbxBilder, Qt::Key_Delete);
        QCOMPARE(dialogs, 1);
        // Exactly one question, for the selected row 2, named by its file name.
        QCOMPARE(boxes.Shown, QStringList{"confirm: Soll das Bild \"Bild00.jpg\" wirklich entfernt werden?"});
        QCOMPARE(editor.lbxBilder->count(), 8);
    }

    void AddingAndRemovingPicturesRestoresTheCurrentDirectory()
    {
        TGameFolder folder;
        folder.WriteList(kList);
        TRecordingBoxes boxes;
        const QString home = QDir::currentPath();
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        const QString chosen = folder.Path(QStringLiteral("Bilder/Tiere/Neu Bär.jpg"));
        QFile::copy(folder.Path(QStringLiteral("Bilder/Blattteil.jpg")), chosen);
        std::optional<QString> answer;
        // Changes the current folder as a file dialog may do. Relative paths in the list are
        // resolved against the current folder, so the editor has to put it back whether a picture
        // was chosen or not.
        editor.OpenPicture = [&] {
            QDir::setCurrent(folder.Path(QStringLiteral("Bilder")));
            return answer;
        };
        // Starting on a heading's first row: the new picture may not come between the heading and
        // its underline.
        editor.lbxBilder->setCurrentRow(0);
        editor.popNewClick(); // cancelled
        QCOMPARE(QDir::currentPath(), home);
        QCOMPARE(editor.lbxBilder->count(), 8);

        answer = chosen;
        editor.popNewClick();
        QCOMPARE(QDir::currentPath(), home);
        QCOMPARE(editor.lbxBilder->currentRow(), 2); // below the heading's underline
        QCOMPARE(editor.lbxBilder->item(2)->text(), QStringLiteral("Neu Bär.jpg"));
        // The row has just the file name, the field the full path of the chosen file.
        QCOMPARE(editor.edtFullName->text(), chosen);
        QVERIFY(editor.imgVorschau->WaitForPicture(10000));
        QVERIFY(editor.imgVorschau->HasPicture());

        // The same file name again, in other letter case: refused, the existing row selected.
        answer = folder.Path(QStringLiteral("NEU BÄR.JPG"));
        // Another row is selected first, so that the jump to the existing row 2 can be seen.
        editor.lbxBilder->setCurrentRow(7);
        editor.popNewClick();
        QCOMPARE(QDir::currentPath(), home);
        // Nine rows: the eight of the list and the one added. The second path lies in another
        // folder and no such file was made, so the file name alone decides that it is a duplicate.
        QCOMPARE(editor.lbxBilder->count(), 9);
        QCOMPARE(editor.lbxBilder->currentRow(), 2);
        QCOMPARE(boxes.Shown, QStringList{"info: \"NEU BÄR.JPG\"\nDas Bild steht schon in der Bilderliste"});

        // A heading text is a display text too.
        answer = folder.Path(QStringLiteral("obst"));
        editor.popNewClick();
        // The added picture moved the second heading down by one, from row 5 to row 6. Nothing was
        // added for it either.
        QCOMPARE(editor.lbxBilder->currentRow(), 6);

        editor.btnSaveClick();
        // Stored in the list's own code page, since every character fits.
        QVERIFY(folder.ReadList().contains(QString(chosen).replace(QStringLiteral("ä"), QString(QChar(0xE4))).toLatin1()));
    }

    void TheOpenPictureDialogStartsInBilderAndOffersThePictureTypes()
    {
        TGameFolder folder;
        QString title, directory;
        QStringList filters;
        bool preview = false;
        bool typesShown = false;
        QString typesText;
        QStringList buttons;
        QString fileNameLabel;
        QList<QUrl> places;
        QStringList placeNames;
        // The desktop's pictures folder, as xdg-user-dirs names it.
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // A German desktop calls it "Bilder", as the game's own folder is called.
        const QString desktopPictures = folder.Path(QStringLiteral("Heim/Bilder"));
        QDir(folder.Path(QString())).mkpath(desktopPictures);
        QDir(folder.Path(QString())).mkpath(QStringLiteral("xdg"));
        // Qt looks up the desktop's folders in user-dirs.dirs below XDG_CONFIG_HOME, so the test
        // points that variable at a file of its own.
        QFile dirs(folder.Path(QStringLiteral("xdg/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(desktopPictures) + "\"\n");
        // Closed before the dialog opens, so that the buffered line is on disk when Qt reads it.
        dirs.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.Path(QStringLiteral("xdg"))));
        // RunPicDialog blocks until its dialog is closed, so the timer fires inside the dialog's
        // own event loop. The lambda copies what it finds into the locals above; most comparisons
        // follow once the dialog is gone.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            places = dialog->sidebarUrls();
            // The side bar, the name field and the type box are found by the object names Qt gives
            // them in its own, non-native dialog.
            if (auto* sidebar = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar")))
                for (int row = 0; row < sidebar->model()->rowCount(); ++row)
                    placeNames << sidebar->model()->index(row, 0).data().toString();
            // Qt's own texts in German whatever the locale (the suite runs under LANG=C).
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->isVisible())
                    buttons << button->text().remove(QLatin1Char('&'));
            // The label has no name of its own that the test could use, so it is recognised by
            // being the buddy of the name field.
            for (auto* label : dialog->findChildren<QLabel*>())
                if (label->isVisible() && label->buddy() == dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    fileNameLabel = label->text().remove(QLatin1Char('&'));
            directory = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            preview = dialog->findChild<TImage*>(QStringLiteral("PicPreview")) != nullptr;
            if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                // The whole text of "Alle" is in view, not cut off after a few types.
                QStyleOptionComboBox option;
                option.initFrom(types);
                // The style tells how much of the box is left for text beside the arrow; the
                // current text must fit into that width.
                const QRect text = types->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, types);
                typesShown = text.width() >= types->fontMetrics().horizontalAdvance(types->currentText());
                typesText = types->currentText();
            }
            QVERIFY(dialog->fileMode() == QFileDialog::ExistingFile);
            // Ends the dialog's event loop, upon which RunPicDialog returns without a path.
            dialog->reject();
        });
        QVERIFY(!RunPicDialog(nullptr, std::make_shared<TPictureStore>()).has_value());
        // A variable that was not set before must be removed, not set to an empty value. Later
        // tests run in the same process.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QCOMPARE(title, QStringLiteral("Memory Bild hinzufügen"));
        // In this order: the game's own pictures, the desktop's pictures folder, the home folder.
        QCOMPARE(places, (QList<QUrl> {QUrl::fromLocalFile(QDir(folder.Path(QStringLiteral("Bilder"))).absolutePath()),
                                       QUrl::fromLocalFile(QDir(desktopPictures).absolutePath()),
                                       QUrl::fromLocalFile(QDir::homePath())}));
        QCOMPARE(directory, QDir(folder.Path(QStringLiteral("Bilder"))).absolutePath());
        QCOMPARE(placeNames.size(), 3);
        // Both folders are called "Bilder" on disk, so the game's one needs a name that tells them
        // apart.
        QCOMPARE(placeNames[0], QStringLiteral("Bilder des Spiels"));
        QCOMPARE(placeNames[1], QStringLiteral("Bilder"));
        // The first entry joins all endings of the entries after it. A format added to one must be
        // added to the other.
        QCOMPARE(filters, (QStringList{
                              "Alle (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png *.gif *.tif *.tiff *.webp *.heic *.heif *.avif)",
                              "JPEG-Grafikdatei (*.jpg)", "JPEG-Grafikdatei (*.jpeg)", "Bitmaps (*.bmp)", "Symbole (*.ico)",
                              "Erweiterte Metadateien (*.emf)", "Metadateien (*.wmf)", "PNG-Grafik (*.png)", "GIF-Grafik (*.gif)",
                              "TIFF-Bild (*.tif *.tiff)", "WebP-Bild (*.webp)", "HEIC-Foto (*.heic *.heif)", "AVIF-Bild (*.avif)"}));
        QVERIFY(preview);
        QVERIFY2(typesShown, qPrintable(typesText));
        QVERIFY2(buttons.contains(QStringLiteral("Öffnen")), qPrintable(buttons.join(QLatin1Char(','))));
        QVERIFY2(buttons.contains(QStringLiteral("Abbrechen")), qPrintable(buttons.join(QLatin1Char(','))));
        QVERIFY2(fileNameLabel.startsWith(QStringLiteral("Dateiname")), qPrintable(fileNameLabel));
    }

    void TheDialogsPreviewKeepsThePicturesProportionsAndSaysItsSizeOrWhyItFails()
    {
        TGameFolder folder;
        // A wide photo, green, and random bytes under a photo's name, through the dialog's preview.
        const QString photo = folder.Path(QStringLiteral("Bilder/breit.png"));
        QVERIFY(fixtures::WriteFile(photo, fixtures::Encoded(fixtures::Pattern(400, 200, QColor(0x43A047)), "png")));
        const QString broken = folder.Path(QStringLiteral("Bilder/kaputt.jpg"));
        // The name says JPEG but the content is one repeated byte, so opening succeeds and
        // decoding fails.
        QVERIFY(fixtures::WriteFile(broken, std::string(3000, '\x5a')));
        const QString large = folder.Path(QStringLiteral("Bilder/gross.jpg"));
        QVERIFY(fixtures::WriteFile(large, fixtures::Jpeg(fixtures::Pattern(4000, 3000, QColor(0x1E88E5)))));
        QImage shown;
        QColor face;
        QString size, failure, sidebarName, loading, largeSize;
        bool drawnAtOnce = true;
        int nameWidth = 0, otherWidths = 0, listWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // A failed check returns from the lambda early. The guard closes the dialog on that
            // way too, as otherwise RunPicDialog would never return and the run would hang.
            const auto close = qScopeGuard([dialog] { dialog->reject(); });
            auto* preview = dialog->findChild<TImage*>(QStringLiteral("PicPreview"));
            auto* caption = dialog->findChild<QLabel*>(QStringLiteral("PicPreviewCaption"));
            auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
            auto* model = dialog->findChild<QFileSystemModel*>();
            QVERIFY(preview && caption && files && model);
            // The file as the user picks it in the list, once the list has read the folder.
            QTRY_VERIFY_WITH_TIMEOUT(model->index(photo).isValid(), 10000);
            // Setting the current index stands for a click in the list: the dialog reports it as
            // the current file and the preview follows.
            files->setCurrentIndex(model->index(photo));
            QVERIFY(preview->WaitForPicture(10000));
            QVERIFY(preview->HasPicture());
            // Grabbed now and examined after the dialog has closed, together with the face colour
            // to compare it with.
            shown = preview->grab().toImage();
            face = preview->palette().color(QPalette::Window);
            size = caption->text();
            files->setCurrentIndex(model->index(broken));
            // Waits for the end of loading rather than for a picture, since none comes.
            QTRY_VERIFY_WITH_TIMEOUT(!preview->Loading(), 10000);
            failure = caption->text();
            // A large photo is read and decoded while the dialog goes on: the choice returns at
            // once, saying so, and the picture follows from the event loop.
            files->setCurrentIndex(model->index(large));
            // Caption and state must be read before the event loop runs again, because the
            // finished picture would replace them.
            loading = caption->text();
            drawnAtOnce = preview->HasPicture() || !preview->Loading();
            QVERIFY(preview->WaitForPicture(20000));
            largeSize = caption->text();
            // The list's names take the free width.
            auto* header = qobject_cast<QTreeView*>(files)->header();
            nameWidth = header->sectionSize(0);
            // Section 0 has the names. Hidden columns take no room and count as zero.
            for (int section = 1; section < header->count(); ++section)
                otherWidths += header->isSectionHidden(section) ? 0 : header->sectionSize(section);
            listWidth = files->viewport()->width();
            // The side bar names its places anew whenever the folder is read; the game's stays
            // told apart.
            auto* sidebar = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
            QVERIFY(sidebar);
            // Does what Qt does on rereading the folder, writing the plain folder name into the
            // entry. Reading it back must still give the longer name.
            sidebar->model()->setData(sidebar->model()->index(0, 0), QStringLiteral("Bilder"), Qt::DisplayRole);
            sidebarName = sidebar->model()->index(0, 0).data().toString();
        });
        QVERIFY(!RunPicDialog(nullptr, std::make_shared<TPictureStore>()).has_value());
        QVERIFY(!shown.isNull());
        // Twice as wide as high: a band across the middle, the face colour above and below.
        const int w = shown.width(), h = shown.height();
        // At full width a 2:1 picture is w / 2 high. At least eight more pixels of height leave
        // four above and four below, so the samples in rows 2 and h - 3 lie outside the picture.
        // For w = 200, h must be 108 or more.
        QVERIFY2(h >= w / 2 + 8, qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
        QCOMPARE(shown.pixelColor(w / 2, 2), face);
        QCOMPARE(shown.pixelColor(w / 2, h - 3), face);
        const QColor middle = shown.pixelColor(4, h / 2);
        // Sampled near the left edge, which shows that the picture takes the whole width. Green is
        // 0xA0 in the source; the margin of 24 allows for scaling.
        QVERIFY2(qAbs(middle.green() - 0xA0) < 24 && middle.red() < 0x60, qPrintable(middle.name()));
        QCOMPARE(size, QStringLiteral("400 × 200 Pixel"));
        QVERIFY2(failure.startsWith(QStringLiteral("JPEG-Fehler #")), qPrintable(failure));
        QCOMPARE(loading, QStringLiteral("Bild wird geladen …"));
        // False only if the preview had no picture yet and was still loading directly after the
        // choice. The start value is true, so a lambda that ended early is noticed.
        QVERIFY(!drawnAtOnce);
        QCOMPARE(largeSize, QStringLiteral("4000 × 3000 Pixel"));
        // No part of the list stays empty beside the columns, and the names have the most of it.
        QVERIFY2(nameWidth > otherWidths && nameWidth + otherWidths >= listWidth - 1,
                 qPrintable(QStringLiteral("%1 and %2 of %3").arg(nameWidth).arg(otherWidths).arg(listWidth)));
        QCOMPARE(sidebarName, QStringLiteral("Bilder des Spiels"));
    }

    void FilesAndFoldersDroppedOnTheListAreAddedInTheirOrder()
    {
        TGameFolder folder;
        folder.WriteList(kList);
        const QLocale oldLocale;
        // The order of a folder's files follows the default locale, and the suite's own would not
        // sort the umlaut with its base letter. The guard below restores the old locale even when
        // a check fails.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(oldLocale); });
        QDir dir(folder.Path(QString()));
        QVERIFY(dir.mkpath(QStringLiteral("Neu/Ordner/Unter")));
        const QImage image = fixtures::Pattern(8, 8, Qt::red);
        // "Bild01.jpg" has the name of a picture already in kList, though it lies in another
        // folder; "Zz.JPG" tests an ending in capitals.
        for (const char* name : {"Neu/Zebra.jpg", "Neu/Ordner/Bild01.jpg", "Neu/Ordner/Zz.JPG"})
            QVERIFY(fixtures::WriteFile(folder.Path(QString::fromUtf8(name)), fixtures::Jpeg(image)));
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Neu/Ordner/b.png")), fixtures::Encoded(image, "png")));
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Neu/Ordner/Äpfel.heic")), fixtures::Heif(image)));
        // Not a picture by its name, so it must be passed over and reported.
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Neu/Ordner/notiz.txt")), "Einkaufen"));
        // A hidden file is passed over silently: it appears neither in the rows nor in the number
        // given in the box.
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Neu/Ordner/.versteckt.jpg")), fixtures::Jpeg(image)));
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Neu/Ordner/Unter/c.gif")), fixtures::Encoded(image, "gif")));
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Neu/Affe.webp")), fixtures::Encoded(image, "webp")));

        TRecordingBoxes boxes;
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Drops files given relative to the game folder, as one list of URLs in the given order.
        const auto drop = [&](const QStringList& names, int row) {
            QList<QUrl> urls;
            for (const QString& name : names)
                urls << QUrl::fromLocalFile(folder.Path(name));
            DropOn(editor, urls, row);
        };

        // On the heading "Obst": below its underline, in the dropped order, a folder's files in
        // name order (German: Ä with A), its subfolder's in place.
        drop({QStringLiteral("Neu/Zebra.jpg"), QStringLiteral("Neu/Ordner"), QStringLiteral("Neu/Affe.webp")}, 5);
        QStringList rows;
        for (int i = 0; i < editor.lbxBilder->count(); ++i)
            rows << editor.lbxBilder->item(i)->text();
        // The three dropped items keep their order. Between the first and the last stand the
        // folder's own files, sorted regardless of case, with the subfolder's "c.gif" where the
        // subfolder's name would sort.
        QCOMPARE(rows, (QStringList{"Tiere", "=====", "Bild00.jpg", "Bild01.jpg", "", "Obst", "====", "Zebra.jpg", "Äpfel.heic",
                                    "b.png", "c.gif", "Zz.JPG", "Affe.webp", "Bild02.jpg"}));
        // The first of the added rows is selected: two heading rows from 5 on, so the additions
        // begin at 7.
        QCOMPARE(editor.lbxBilder->currentRow(), 7);
        QCOMPARE(boxes.Shown, QStringList{"info: 2 Dateien wurden übergangen:\nSchon in der Bilderliste: \"Bild01.jpg\"\n"
                                          "Kein Bild, das das Spiel zeigen kann: \"notiz.txt\""});

        // Below the last row: at the end; dropped again, every file is a duplicate, one box.
        boxes.Shown.clear();
        QVERIFY(fixtures::WriteFile(folder.Path(QStringLiteral("Neu/Ende.tif")), fixtures::Encoded(image, "tiff")));
        drop({QStringLiteral("Neu/Ende.tif")}, editor.lbxBilder->count());
        QCOMPARE(editor.lbxBilder->item(editor.lbxBilder->count() - 1)->text(), QStringLiteral("Ende.tif"));
        // The whole folder holds nine visible files: three directly in it, five in "Ordner" and
        // one below that. Eight are duplicates by now and one is a text file, so nothing is added.
        drop({QStringLiteral("Neu")}, 0);
        // Eight rows at first, six from the first drop and one from the second.
        QCOMPARE(editor.lbxBilder->count(), 15);
        QCOMPARE(boxes.Shown.size(), 1);
        QVERIFY2(boxes.Shown.first().startsWith("info: 9 Dateien wurden übergangen:"), qPrintable(boxes.Shown.first()));
        // The box names five files and counts the others: 9 - 5 = 4.
        QVERIFY2(boxes.Shown.first().endsWith("\nund 4 weitere"), qPrintable(boxes.Shown.first()));

        // "Speichern" writes them as the dialog's pictures are written.
        editor.btnSaveClick();
        const QByteArray saved = folder.ReadList();
        // The absolute path is expected, as the file was not in the list's own folder of pictures.
        const QByteArray zebra = QFile::encodeName(QDir(folder.Path(QStringLiteral("Neu"))).absoluteFilePath(QStringLiteral("Zebra.jpg")));
        QVERIFY2(saved.contains(";====\r\n" + zebra + "\r\n"), saved.constData());
        QVERIFY(saved.contains("\xC4pfel.heic\r\n")); // Windows-1252, as every path that fits
    }

    void DroppedFilesNamedAsPicturesButHoldingNoneAreTakenAndMarked()
    {
        TGameFolder folder;
        folder.WriteList(kList);
        const QImage image = fixtures::Pattern(8, 8, Qt::blue);
        // The three that cannot be shown come first and the two good ones last; the loops at the
        // end rely on this order.
        const struct {
            const char* Name;
            std::string Bytes;
        } files[] = {
            {"Brief.gif", "Liebe Oma, danke für das Geschenk!"},
            {"leer.jpg", ""},
            {"Rauschen.heic", std::string("\x13\x9a\x00\xff\x42\x07\x88\x21" "ftypxyzw\x01\x02\x03", 19) + std::string(600, '\x5c')},
            {"Foto.jpg", fixtures::Jpeg(image)},
            {"Handy.heic", fixtures::Heif(image)},
        };
        QList<QUrl> urls;
        for (const auto& file : files) {
            QVERIFY(fixtures::WriteFile(folder.Path(QString::fromUtf8(file.Name)), file.Bytes));
            urls << QUrl::fromLocalFile(folder.Path(QString::fromUtf8(file.Name)));
        }

        TRecordingBoxes boxes;
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The dropped files are to follow the existing rows, so this is also the index of the
        // first of them.
        const int before = editor.lbxBilder->count();
        DropOn(editor, urls, before);
        // Taken by their names, as the open-picture dialog takes them; the check finds the rest.
        QCOMPARE(Rows(editor).mid(before), (QStringList{"Brief.gif", "leer.jpg", "Rauschen.heic", "Foto.jpg", "Handy.heic"}));
        // The checks run in the background. Waiting for them to finish is not enough, since the
        // box only appears when the event loop has delivered their results.
        editor.Checks().WaitForDone();
        QTRY_COMPARE(boxes.Shown.size(), 1);
        const QStringList box = boxes.Shown.front().split('\n');
        QCOMPARE(box.mid(0, 1), QStringList{"info: 3 Bilder kann das Spiel nicht zeigen:"});
        // A headline, one line for each of the three pictures and a closing sentence.
        QCOMPARE(box.size(), 5);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(box[i + 1].startsWith("\"" + QString::fromUtf8(files[i].Name) + "\": "), qPrintable(box[i + 1]));
            // The reason stays on the row as its tooltip after the box has been closed.
            QVERIFY(!editor.lbxBilder->item(before + i)->toolTip().isEmpty());
        }
        for (int i = 3; i < 5; ++i)
            QVERIFY(editor.lbxBilder->item(before + i)->icon().isNull());
    }

    void RemovingTheLastRowLeavesNothingSelected()
    {
        TGameFolder folder;
        folder.WriteList(kList);
        TRecordingBoxes boxes;
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.lbxBilder->setCurrentRow(7);
        // The question is answered with yes, as the count of seven shows.
        editor.popDeleteClick();
        QCOMPARE(editor.lbxBilder->count(), 7);
        // No neighbour moves up into the selection. Otherwise pressing Delete twice would remove a
        // picture the user never picked.
        QCOMPARE(editor.Editor().Selected(), -1);
        QCOMPARE(editor.lbxBilder->currentRow(), -1);
        editor.popDeleteClick(); // nothing selected: nothing asked
        // Nor after the focus comes back to the list, as it does when the question box closes.
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.btnCancel->setFocus();
        editor.lbxBilder->setFocus(Qt::ActiveWindowFocusReason);
        QTest::keyClick(editor.lbxBilder, Qt::Key_Delete);
        QCOMPARE(editor.lbxBilder->count(), 7);
        QCOMPARE(editor.lbxBilder->currentRow(), -1);
        // Three attempts to delete, but only the first had a row to ask about.
        QCOMPARE(boxes.Shown.size(), 1);
    }

    void NewHeadingsAreCheckedAndAppended()
    {
        TGameFolder folder;
        folder.WriteList(kList);
        TRecordingBoxes boxes;
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        QString typed;
        // Replaces the heading dialog. It reads the text by reference, so each change of it below
        // is the next answer.
        editor.AskHeading = [&]() -> std::optional<QString> { return typed; };
        typed = QStringLiteral(" ab ");
        editor.Button1Click();
        typed = QStringLiteral("   ");
        editor.Button1Click();
        // Three inputs, three outcomes: " ab " is two letters once trimmed and is refused with a
        // box, blanks alone are passed over without a word, and this one is trimmed and accepted.
        typed = QStringLiteral("  Fahrzeuge ");
        editor.Button1Click();
        QCOMPARE(boxes.Shown, (QStringList{"info: ab ist keine zulässige Überschrift", "info: Die neue Überschrift wurde hinten angefügt"}));
        // A blank row separates the new heading from what stood before, and the underline has nine
        // signs for its nine letters.
        QCOMPARE(Rows(editor).mid(8), (QStringList{"", "Fahrzeuge", "========="}));
        // Row 8 is the blank one, 9 the heading and 10 its underline. The heading is selected, so
        // its text can be edited at once.
        QCOMPARE(editor.lbxBilder->currentRow(), 9);
        QCOMPARE(editor.edtFullName->text(), QStringLiteral("Fahrzeuge"));
    }

    void TheHeadingDialogClosesWithEnterOrEscape()
    {
        for (const bool enter : {true, false}) {
            TfrmUeberschrift dialog(nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The field has the focus from the start, so the user can type without a click.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.edtUeber));
            QTest::keyClicks(dialog.edtUeber, "Obst");
            QTest::keyClick(dialog.edtUeber, enter ? Qt::Key_Return : Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(enter ? QDialog::Accepted : QDialog::Rejected));
        }
        TfrmUeberschrift dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Neue Überschrift"));
        QCOMPARE(dialog.btnCancel->text(), QStringLiteral("Abbruch"));
        dialog.show();
        QCOMPARE(dialog.edtUeber->x(), 5);
        dialog.resize(500, 90);
        QCOMPARE(dialog.edtUeber->width(), dialog.Panel1->width() - 10);
        // The button moves with the right edge: its left side is 84 pixels from it, at 416 in a
        // window 500 wide.
        QCOMPARE(dialog.btnCancel->x(), 500 - 84);
    }

    void AListComesBackExactlyAsTheWritingRulesSay()
    {
        TGameFolder folder;
        // Mixes all line ends: CR alone, LF alone, CR LF, and LF followed by CR, which makes an
        // empty line between them. The length is passed because the text contains a zero byte, at
        // which it would otherwise end.
        const QByteArray read("\xEF\xBB\xBF;M\xE4use\r;=====\n \t \r\nBilder\\K\xE4se.jpg\n\rC:\\x;y\\z.jpg\0danach\r\n", 61);
        folder.WriteList(read);
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.btnSaveClick();
        // Every line end is now CR LF. The byte order mark, the line of blanks and the single-byte
        // umlauts come back unchanged, although the mark announces UTF-8. From the zero byte on,
        // the rest is dropped.
        QCOMPARE(folder.ReadList(), QByteArray("\xEF\xBB\xBF;M\xE4use\r\n;=====\r\n \t \r\nBilder\\K\xE4se.jpg\r\n\r\nC:\\x;y\\z.jpg\r\n"));
    }

    void AFailedSaveKeepsTheOldFileAndStillClosesWithOk()
    {
        TGameFolder folder;
        folder.WriteList(kList);
        TRecordingBoxes boxes;
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        {
            // The limit is far smaller than the list, so the write fails partway. It holds only
            // within this block, so that later output of the test is not hit by it.
            TFileSizeLimit limit(16);
            QVERIFY(limit.Active());
            editor.btnSave->click();
        }
        QCOMPARE(boxes.Shown, QStringList{"error: Stream-Write-Fehler."});
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // The old list is still whole, which it could not be if the save had cut the file before
        // writing.
        QCOMPARE(folder.ReadList(), kList);
    }

    void PicturesThatWillFailAreMarkedAndNamedInOneBoxYetKeptInTheList()
    {
        TGameFolder folder(0, false);
        // A good photo and four a parent may meet: random bytes under a photo's name, a file
        // left empty, a picture too large to draw, a photo cut off while it was copied.
        QDir(folder.Path(QString())).mkpath(QStringLiteral("Neu"));
        const QString neu = folder.Path(QStringLiteral("Neu/"));
        const std::string photo = fixtures::Jpeg(fixtures::Pattern(160, 120, Qt::darkGreen));
        QVERIFY(fixtures::WriteFile(neu + "gut.jpg", photo));
        QVERIFY(fixtures::WriteFile(neu + "zufall.jpg", std::string(3000, '\x5a')));
        QVERIFY(fixtures::WriteFile(neu + "leer.png", ""));
        // Only the declared size is enormous, the file itself need not be. The refusal has to come
        // from the header, before memory is taken for 40000 x 40000 pixels.
        QVERIFY(fixtures::WriteFile(neu + "riesig.png", fixtures::PngDeclaring(40000, 40000)));
        // The header is intact and data is missing further on, so only decoding the picture finds
        // this one out.
        QVERIFY(fixtures::WriteFile(neu + "halb.jpg", photo.substr(0, photo.size() / 2)));
        const QStringList names{"gut.jpg", "zufall.jpg", "leer.png", "riesig.png", "halb.jpg"};
        // Matches the names above by index. Each text is a part that the reason must contain; an
        // empty one stands for the good picture, which must have no mark.
        const QString why[] = {QString(), QStringLiteral("JPEG-Fehler #"), QStringLiteral("leer.png"), QStringLiteral("40000 × 40000"),
                               QStringLiteral("JPEG-Fehler #120.")};
        // The marks of the rows below the heading "Neu".
        const auto marksOf = [](const TfrmBildList& editor) {
            QStringList marks;
            for (int i = 2; i < editor.lbxBilder->count(); ++i) {
                const QListWidgetItem* item = editor.lbxBilder->item(i);
                // The symbol and the reason go together; the row's own text stays.
                if (item->icon().isNull() != item->toolTip().isEmpty())
                    return QStringList{"symbol without reason: " + item->text()};
                marks << item->toolTip();
            }
            return marks;
        };
        // Used for all three ways in which the rows come about, so that adding, reopening and
        // dropping are held to the same marks.
        const auto checkMarks = [&](const QStringList& shown) {
            QCOMPARE(shown.size(), names.size());
            for (int i = 0; i < names.size(); ++i) {
                QVERIFY2(why[i].isEmpty() ? shown[i].isEmpty() : shown[i].contains(why[i]), qPrintable(names[i] + ": " + shown[i]));
            }
        };
        // Waits for the background work and then, with the event loop running, for its results to
        // be taken in. Only then are marks and boxes final.
        const auto settle = [](TfrmBildList& editor) {
            editor.Checks().WaitForDone();
            QTRY_COMPARE(editor.Checks().Running(), 0);
            QCoreApplication::processEvents();
        };

        const QByteArray heading = ";Neu\r\n;===\r\n";
        folder.WriteList(heading);
        TRecordingBoxes boxes;
        QByteArray written;
        {
            // Through the dialog, one at a time: each bad one its own box, after its check.
            TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
            // Counts the openings and picks the names from the end: 5 - 1 - 0 = 4 gives "halb.jpg"
            // first and "gut.jpg" last.
            int next = 0;
            // Each goes below the underline: the last first.
            editor.OpenPicture = [&]() -> std::optional<QString> { return neu + names[names.size() - 1 - next++]; };
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            for (int i = 0; i < names.size(); ++i) {
                // With the underline selected each time, every new picture goes to row 2 and
                // pushes the earlier ones down, which leaves them in the order of names.
                editor.lbxBilder->setCurrentRow(1);
                editor.popNewClick();
                settle(editor);
            }
            QCOMPARE(Rows(editor).mid(2), names);
            checkMarks(marksOf(editor));
            // Four boxes for five pictures: the good one causes none.
            QCOMPARE(boxes.Shown.size(), 4);
            // The boxes came in reverse order of names, so name i belongs to box 4 - i:
            // "zufall.jpg" (1) to the last box, "halb.jpg" (4) to the first.
            for (int i = 1; i < names.size(); ++i)
                QVERIFY2(boxes.Shown[4 - i].startsWith("info: Ein Bild kann das Spiel nicht zeigen:\n\"" + names[i] + "\": "),
                         qPrintable(boxes.Shown[4 - i]));
            editor.btnSave->click();
            written = folder.ReadList();
        }
        // Every line as added, marked or not.
        QByteArray expected = heading;
        for (const QString& name : names)
            expected += QDir::toNativeSeparators(neu + name).toUtf8() + "\r\n";
        // A mark is for display only. It must neither remove a line from the file nor alter it.
        QCOMPARE(written, expected);

        // Opened again, the same marks, and no box.
        boxes.Shown.clear();
        {
            TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            // Waiting comes first here too, or the missing box would prove nothing.
            settle(editor);
            checkMarks(marksOf(editor));
            QVERIFY2(boxes.Shown.isEmpty(), qPrintable(boxes.Shown.join('|')));
        }

        // Dropped together: one box names the four.
        folder.WriteList(heading);
        {
            TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            QList<QUrl> urls;
            for (const QString& name : names)
                urls << QUrl::fromLocalFile(neu + name);
            // All five in one drop at the end of the list, so they keep the order of names without
            // being added backwards.
            DropOn(editor, urls, editor.lbxBilder->count());
            settle(editor);
            QCOMPARE(Rows(editor).mid(2), names);
            checkMarks(marksOf(editor));
            QCOMPARE(boxes.Shown.size(), 1);
            const QStringList box = boxes.Shown.front().split('\n');
            // The headline, four pictures and the closing sentence. The good picture is not
            // mentioned.
            QCOMPARE(box.size(), 6);
            QCOMPARE(box[0], QStringLiteral("info: 4 Bilder kann das Spiel nicht zeigen:"));
            for (int i = 1; i < names.size(); ++i)
                QVERIFY2(box[i].startsWith("\"" + names[i] + "\": ") && box[i].contains(why[i]), qPrintable(box[i]));
            QCOMPARE(box[5], QStringLiteral("Sie bleiben in der Liste und sind dort markiert."));
            editor.btnSave->click();
        }
        // The same bytes as after adding the pictures one by one.
        QCOMPARE(folder.ReadList(), expected);
    }

    void TheEditorAnswersAndSaysSoWhileAPictureIsStillBeingChecked()
    {
        TGameFolder folder;
        TRecordingBoxes boxes;
        TfrmBildList editor(nullptr, std::make_shared<TPictureStore>());
        // A check held up until the test lets it go: the editor must go on answering meanwhile,
        // which it cannot if it waits for the check itself.
        std::mutex mutex;
        // Signals both flags below, which are read and written only with the mutex held: "held"
        // from the check to the test, "released" back to it.
        std::condition_variable changed;
        bool held = false, released = false;
        // Stands in for the check's loading and runs on the check's own thread. It must be set
        // before the window is shown, so that the check finds it in time.
        editor.CheckLoad = [&](const std::string& line, const std::string& path) {
            if (line.find("Bild05") != std::string::npos) {
                std::unique_lock lock(mutex);
                held = true;
                changed.notify_all();
                // The 30 seconds are a way out: if the test stops at a failed check and never
                // releases it, the thread still comes to an end.
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
            }
            // Once released, and for all other lines, the picture is really loaded, so the good
            // ones must still cause no box.
            return LoadPicture(std::make_shared<TPictureStore>(), line, path);
        };
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        {
            std::unique_lock lock(mutex);
            // From here on a check is certainly under way and stays so. The lock is given up at
            // the end of the block, as the check needs the mutex again to go on.
            changed.wait(lock, [&] { return held; });
        }
        // The running check is told, once it takes longer than a moment.
        QTRY_VERIFY(editor.lblPruefung->isVisible());
        QVERIFY2(editor.lblPruefung->text().contains(QStringLiteral("geprüft")), qPrintable(editor.lblPruefung->text()));
        // Keys move the selection and the preview follows.
        editor.lbxBilder->setFocus();
        // From row 2, selected on opening, to row 3. The field follows at once although the check
        // is still held.
        QTest::keyClick(editor.lbxBilder, Qt::Key_Down);
        QCOMPARE(editor.edtFullName->text(), QStringLiteral("Bilder\\Tiere\\Bild01.jpg"));
        QVERIFY(editor.grab().width() > 0);
        {
            std::lock_guard lock(mutex);
            // Set under the mutex, so that the waiting check cannot miss the change between
            // testing the flag and going to sleep.
            released = true;
        }
        changed.notify_all();
        editor.Checks().WaitForDone();
        // The label goes away through the event loop, some time after the last check has finished.
        QTRY_VERIFY(!editor.lblPruefung->isVisible());
        QCOMPARE(editor.Checks().Running(), 0);
        QVERIFY(boxes.Shown.isEmpty());
    }

    void TheBoxAfterAddingNamesTheFirstFewThenHowManyMore()
    {
        // Makes n failures with numbered names and the same reason, so that the expected texts
        // differ only in names and numbers.
        const auto failed = [](int n) {
            std::vector<TListCheck::TFailed> list;
            for (int i = 1; i <= n; ++i)
                list.push_back({QStringLiteral("b%1.jpg").arg(i), QStringLiteral("JPEG-Fehler #53.")});
            return list;
        };
        // The cases stand on both sides of the limit of five names: one picture takes the
        // singular, five are all named without a remainder, and seven give five names and "2
        // weitere".
        const struct {
            int Count;
            QString Text;
        } cases[] = {
            {1, "Ein Bild kann das Spiel nicht zeigen:\n\"b1.jpg\": JPEG-Fehler #53.\nSie bleiben in der Liste und sind dort markiert."},
            {5, "5 Bilder kann das Spiel nicht zeigen:\n\"b1.jpg\": JPEG-Fehler #53.\n\"b2.jpg\": JPEG-Fehler #53.\n"
                "\"b3.jpg\": JPEG-Fehler #53.\n\"b4.jpg\": JPEG-Fehler #53.\n\"b5.jpg\": JPEG-Fehler #53.\n"
                "Sie bleiben in der Liste und sind dort markiert."},
            {7, "7 Bilder kann das Spiel nicht zeigen:\n\"b1.jpg\": JPEG-Fehler #53.\n\"b2.jpg\": JPEG-Fehler #53.\n"
                "\"b3.jpg\": JPEG-Fehler #53.\n\"b4.jpg\": JPEG-Fehler #53.\n\"b5.jpg\": JPEG-Fehler #53.\nund 2 weitere\n"
                "Sie bleiben in der Liste und sind dort markiert."},
        };
        for (const auto& c : cases)
            QCOMPARE(TListCheck::AddedFailedMessage(failed(c.Count)), c.Text);
    }

    void SavingRebuildsTheBoardAndCancellingLeavesTheGame()
    {
        for (const bool save : {true, false}) {
            TGameFolder folder;
            TWindowUnderTest test(folder);
            TfrmZoravel& w = *test.Window;
            w.btnNeuClick();
            // Triggering the menu item blocks while the editor is open, so the click must be
            // queued beforehand. The answer is captured by value, as the lambda runs later.
            QTimer::singleShot(0, [save] {
                // The global pointer is set while the editor is open and, as checked below, null
                // again once it has closed.
                QVERIFY(frmBildList);
                (save ? frmBildList->btnSave : frmBildList->btnCancel)->click();
            });
            w.mnuListebearbeiten->trigger();
            QVERIFY(frmBildList == nullptr);
            QCOMPARE(w.Game().CardsBuilt(), 20);
            // After saving, the board is built anew and its cards show nothing until the next
            // deal. After cancelling, the dealt cards still show their backs.
            for (int n = 1; n <= 20; ++n)
                QCOMPARE(Showing(w, n), save ? QString() : QStringLiteral("back"));
            // Holds in both cases: saving clears the cards but does not end the game.
            QVERIFY(w.Game().GameOn());
        }
    }
};

UI_SUITE(BildListTest);
#include "BildListTest.moc"

// SPDX-License-Identifier: GPL-2.0-or-later
#include "About.h"
#include "Image.h"
#include "ElfFixture.h"
#include "Groesse.h"
#include "MessageBoxes.h"
#include "PictureFailure.h"
#include "PlainText.h"
#include "UiFixtures.h"
#include "VersionInfo.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <cstring>

using namespace pellarino;

namespace {

// An ELF file holding nothing but the version section with the given file version.
QByteArray ElfWithVersion(quint16 major, quint16 minor, quint16 release, quint16 build)
{
    // The file and product halves each take two 16-bit numbers, the first in the high word:
    // version 2.10 becomes 0x0002000A. Widening to quint32 before the shift keeps a major number
    // of 0x8000 or more from running into the sign bit of an int.
    return QByteArray::fromStdString(fixtures::Elf(quint32(major) << 16 | minor, quint32(release) << 16 | build));
}

} // namespace

// Tests of the size dialog, the About window, and the message boxes and tooltips that carry
// outside text. A dialog shown with show() is driven directly. One that blocks its caller is
// driven by a zero timer set beforehand, which fires inside the dialog's own event loop.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void TheSizeDialogAcceptsOnlySizesWithinTheLimits()
    {
        // The rows sit on both sides of each limit: 3 to 50 columns, 3 to 45 rows. A trailing
        // blank or an empty field is refused. A bare "a" is refused while "$A" passes, so the
        // prefix makes it a hexadecimal 10; "x5" is read in the same way.
        const struct {
            const char* Cols;
            const char* Rows;
            bool Accepted;
        } cases[] = {
            {"3", "3", true},   {"50", "45", true}, {"2", "4", false},  {"51", "4", false}, {"5", "2", false},
            {"5", "46", false}, {"", "4", false},   {"5 ", "4", false}, {"a", "4", false},  {"$A", "x5", true},
        };
        for (const auto& c : cases) {
            TRecordingBoxes boxes;
            TfrmGroesse dialog(nullptr);
            dialog.show();
            dialog.edtBreite->setText(QString::fromLatin1(c.Cols));
            dialog.edtHoehe->setText(QString::fromLatin1(c.Rows));
            dialog.btnOK->click();
            // A refused size leaves the dialog open. Its result is then still Rejected, the value
            // a QDialog starts with, so the second check shows that nothing accepted it in
            // passing.
            QCOMPARE(dialog.isVisible(), !c.Accepted);
            QCOMPARE(dialog.result(), int(c.Accepted ? QDialog::Accepted : QDialog::Rejected));
            // A refusal is silent: no message box may appear for a bad size.
            QVERIFY(boxes.Shown.isEmpty());
            // The text stays exactly as typed, whether accepted or refused: "$A" is not rewritten
            // as 10, and a wrong entry is left for the user to correct.
            QCOMPARE(dialog.edtBreite->text(), QString::fromLatin1(c.Cols));
        }
    }

    void TheSizeDialogStartsOnAbbrechenAndTakesTwoTypedCharacters()
    {
        TfrmGroesse dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Abmessungen"));
        QCOMPARE(dialog.size(), QSize(304, 107));
        dialog.SetBreite(5);
        dialog.SetHoehe(4);
        dialog.show();
        // Keyboard focus is settled only once the window is up, so the focus check has to come
        // after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.btnCancel));
        QCOMPARE(dialog.edtBreite->text(), QStringLiteral("5"));
        QCOMPARE(dialog.edtHoehe->text(), QStringLiteral("4"));
        dialog.edtHoehe->clear();
        // Real key events go through the field's own length limit: the third key is dropped and
        // "12" remains.
        QTest::keyClicks(dialog.edtHoehe, "123");
        QCOMPARE(dialog.edtHoehe->text(), QStringLiteral("12"));
        // Typing needs no focus here, but Return acts on the button it is sent to, so Abbrechen
        // gets the focus back before the key is pressed.
        dialog.btnCancel->setFocus();
        QTest::keyClick(dialog.btnCancel, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.GetBreite(), 5);
    }

    void ANewSizeRebuildsAndTheSameSizeKeepsTheGame()
    {
        // Cards is columns times rows of the size in force afterwards: 5 by 3 gives 15, while the
        // cancelled 9 by 9 leaves the 20 of the 5 by 4 board. Kept tells whether the dealt cards
        // are still there.
        const struct {
            const char* Name;
            const char* Cols;
            const char* Rows;
            bool Ok;
            int Cards;
            bool Kept;
        } cases[] = {
            {"same size", "5", "4", true, 20, true},
            {"rows only", "5", "3", true, 15, false},
            {"both", "6", "6", true, 36, false},
            {"cancelled", "9", "9", false, 20, true},
        };
        for (const auto& c : cases) {
            TGameFolder folder;
            TWindowUnderTest test(folder);
            TfrmZoravel& w = *test.Window;
            w.btnNeuClick();
            // Queued before the menu action, because trigger() returns only when the dialog is
            // done. The lambda may capture locals by reference, since it runs before that return.
            QTimer::singleShot(0, [&] {
                QVERIFY(frmGroesse);
                QCOMPARE(frmGroesse->edtBreite->text(), QStringLiteral("5"));
                QCOMPARE(frmGroesse->edtHoehe->text(), QStringLiteral("4"));
                frmGroesse->edtBreite->setText(QString::fromLatin1(c.Cols));
                frmGroesse->edtHoehe->setText(QString::fromLatin1(c.Rows));
                (c.Ok ? frmGroesse->btnOK : frmGroesse->btnCancel)->click();
            });
            w.Gre1->trigger();
            // The global pointer is set only while the dialog is up, which is why the lambda can
            // use it and why it must be null again here.
            QVERIFY(frmGroesse == nullptr);
            QCOMPARE(w.Game().CardsBuilt(), c.Cards);
            QVERIFY2(w.Game().GameOn(), c.Name);
            // A kept game shows its card backs, whereas cards of a rebuilt board show nothing yet.
            // The game counts as on in both cases, so the cards are what tells them apart.
            for (int n = 1; n <= c.Cards; ++n)
                QCOMPARE(Showing(w, n), c.Kept ? QStringLiteral("back") : QString());
        }
    }

    void TheSizeDialogsCloseBoxAndEscapeCancel()
    {
        for (const bool escape : {true, false}) {
            TfrmGroesse dialog(nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
            // What the user sees: the dialog is gone, and it was cancelled.
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }

    void TheAboutWindowShowsTheVersionReadFromTheExecutable()
    {
        // The start values of -1 cannot pass for version numbers, so the comparison proves that
        // all four were written.
        int major = -1, minor = -1, release = -1, build = -1;
        QVERIFY(ReadVersionNumbers(PELLARINO_EXE, major, minor, release, build));
        QCOMPARE(QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build),
                 QStringLiteral("%1.%2.%3.%4").arg(PELLARINO_VERSION_MAJOR).arg(PELLARINO_VERSION_MINOR).arg(PELLARINO_VERSION_PATCH).arg(PELLARINO_VERSION_TWEAK));
        // A program without the version section makes the call return false, and the numbers of
        // the earlier successful call must survive it.
        QVERIFY(!ReadVersionNumbers("/bin/sh", major, minor, release, build));
        QCOMPARE(major, PELLARINO_VERSION_MAJOR); // left alone

        const struct {
            QByteArray File;
            QString Label;
        } cases[] = {
            {ElfWithVersion(1, 1, 0, 4), "Version 1.1"},
            {ElfWithVersion(2, 10, 3, 7), "Version 2.10"},
            {"kein Programm", "Version 1.0"},
            {ElfWithVersion(1, 1, 0, 4).left(100), "Version 1.0"},
        };
        for (const auto& c : cases) {
            QTemporaryFile file;
            QVERIFY(file.open());
            file.write(c.File);
            // Closing flushes the bytes so that the window can read them by name; the file itself
            // stays on disk until the QTemporaryFile is destroyed.
            file.close();
            TfrmAbout about(nullptr, file.fileName());
            QCOMPARE(about.lblVer->text(), c.Label);
        }
        TfrmAbout about(nullptr, QStringLiteral("/bin/sh"));
        QCOMPARE(about.lblVer->text(), QStringLiteral("Version 1.0"));
    }

    void TheAboutWindowClosesWithEnterButNotWithEscape()
    {
        TfrmAbout about(nullptr);
        QCOMPARE(about.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(about.size(), QSize(298, 213));
        QVERIFY(about.ProgramIcon->HasPicture());
        QCOMPARE(about.Pellarino->text(), QStringLiteral("Pellarino"));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // The program's picture, decoded by the game's own decoders: drawn, not the bare face.
        QVERIFY(about.ProgramIcon->WaitForPicture(10000));
        const QImage icon = about.ProgramIcon->grab().toImage();
        const QColor face = about.ProgramIcon->palette().color(QPalette::Window);
        // Samples one pixel in every 8 by 8 block, starting at 4,4, and counts those unlike the
        // background. A control of 64 by 64 would give 64 samples, of which at least 21 must
        // differ.
        int drawn = 0;
        for (int y = 4; y < icon.height(); y += 8)
            for (int x = 4; x < icon.width(); x += 8)
                drawn += icon.pixelColor(x, y) != face;
        QVERIFY2(drawn > 20, qPrintable(QString::number(drawn)));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(about.OKButton));
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(about.isVisible());
        QTest::keyClick(about.OKButton, Qt::Key_Return);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }
    void OutsideTextIsShownAsTyped()
    {
        // Names from a picture list, as a parent or a downloaded folder may have made them.
        const QString names[] = {
            QStringLiteral("Fotos\\<b>Hund</b>.jpg"),
            QStringLiteral("<img src=\"data:image/png;base64,iVBORw0KGgo=\">.jpg"),
            QStringLiteral("&lt;Oma&gt; & Opa.png"),
            QStringLiteral("<a href=\"file:///etc\">Katze</a>.jpg"),
        };
        for (const QString& name : names) {
            TPictureFailure failure = TPictureFailure::Of(TFailureKind::Unreadable, TFailureDetail::CannotOpen, name.toStdString());
            const QString message = QString::fromStdString(FailureMessage(failure));
            // The message carries the name unescaped, so it is up to each place that displays it
            // to keep markup from being interpreted.
            QVERIFY(message.contains(name));
            // Each kind of box, as the program shows it: the text the box shows, and the width it
            // takes, which markup drawn as markup would not.
            TQtMessageBoxes boxes;
            const struct {
                std::function<void()> Show;
                QString Expected;
            } kinds[] = {
                {[&] { boxes.Information(name); }, name},
                {[&] { boxes.Confirm(name); }, name},
                {[&] { boxes.Error(message); }, message},
            };
            for (const auto& kind : kinds) {
                // The start values fail the comparisons below, so a box that was never found
                // cannot pass unnoticed.
                QString shownText;
                Qt::TextFormat format = Qt::AutoText;
                bool wrapped = false;
                int shownWidth = 0, typedWidth = 0;
                // Show() blocks until the box is closed, so the box is inspected from its own
                // event loop.
                QTimer::singleShot(0, [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    QVERIFY(box);
                    // A failing QVERIFY leaves the lambda early; the guard still closes the box,
                    // without which Show() would not return.
                    const auto close = qScopeGuard([box] { box->reject(); });
                    // The object name Qt itself gives to the text label of a QMessageBox.
                    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                    QVERIFY(label);
                    shownText = label->text();
                    format = label->textFormat();
                    // A wrapped label hints at a width narrower than its full line, so the width
                    // check applies only to unwrapped text.
                    wrapped = label->wordWrap();
                    shownWidth = label->sizeHint().width();
                    typedWidth = label->fontMetrics().horizontalAdvance(kind.Expected);
                });
                kind.Show();
                QCOMPARE(shownText, kind.Expected);
                QCOMPARE(format, Qt::PlainText);
                // Drawn as markup, the tags would take no room (and the picture some).
                if (!wrapped)
                    QVERIFY2(shownWidth >= typedWidth, qPrintable(QStringLiteral("%1: %2 < %3").arg(name).arg(shownWidth).arg(typedWidth)));
            }
            // A tooltip reads back as the characters typed.
            QTextDocument tip;
            // Tooltips may be read as rich text, so the message is parsed as HTML here and must
            // come out unchanged.
            tip.setHtml(PlainToolTip(message));
            QCOMPARE(tip.toPlainText(), message);
        }
        // Empty text must stay empty, without any wrapping markup, because Qt shows no tooltip for
        // an empty string.
        QVERIFY(PlainToolTip(QString()).isEmpty());
    }
};

UI_SUITE(DialogsTest);
#include "DialogsTest.moc"

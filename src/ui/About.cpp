// SPDX-License-Identifier: GPL-2.0-or-later
#include "About.h"

#include "Application.h"
#include "ErrorReport.h"
#include "Image.h"
#include "WindowLook.h"
#include "VersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace pellarino {

namespace {

// Raised inner and lowered outer bevel.
class TBevelPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Two nested frames with the colours swapped. The inner one is a pixel smaller on each
        // side: a panel of 281 x 161 gets its second frame at (1, 1) with 279 x 159.
        QPainter p(this);
        const QPalette& pal = palette();
        DrawBevel(p, rect(), pal.color(QPalette::Dark), pal.color(QPalette::Light));
        DrawBevel(p, rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
    }
};

// Places a label by its top left corner and sizes it to its text. The parent owns it. A later
// change of text needs adjustSize again, as FormCreate does.
QLabel* MakeLabel(const QString& text, QWidget* parent, const char* name, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

} // namespace

// Builds the window from fixed pixel positions; the labels and the picture are placed relative to
// Panel1, not to the window. FormCreate comes last because it changes lblVer, which must exist by
// then. An empty executable stands for the running program.
TfrmAbout::TfrmAbout(QWidget* owner, const QString& executable)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Info"));
    ApplyWindowFont(this);
    setFixedSize(298, 213);

    Panel1 = new TBevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 161);
    // TBevelPanel paints only its frames, so Qt has to fill the background.
    Panel1->setAutoFillBackground(true);
    QPalette panelPalette = Panel1->palette();
    // The automatic fill uses the Window colour, so the panel takes the colours of a text field.
    // The labels made inside it inherit this palette.
    panelPalette.setColor(QPalette::Window, panelPalette.color(QPalette::Base));
    panelPalette.setColor(QPalette::WindowText, panelPalette.color(QPalette::Text));
    Panel1->setPalette(panelPalette);

    // The program's own picture, decoded once: a store of its own is plenty.
    const auto pictures = std::make_shared<TPictureStore>(std::size_t{1} << 20);
    ProgramIcon = new TImage(Panel1, pictures);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 73, 73);
    ProgramIcon->setAccessibleName(QStringLiteral("Bild des Programms"));
    QFile picture(QStringLiteral(":/pellarino/ProgramIcon.jpg"));
    // If the picture cannot be opened, the window simply appears without it.
    if (picture.open(QIODevice::ReadOnly))
        ProgramIcon->SetPicture(PictureFromBytes(pictures, picture.readAll().toStdString(), TPictureKind::Jpeg, "ProgramIcon.jpg"));

    Pellarino = MakeLabel(QStringLiteral("Pellarino"), Panel1, "Pellarino", 88, 16);
    // This text stays when FormCreate finds no version.
    lblVer = MakeLabel(QStringLiteral("Version 1.0"), Panel1, "lblVer", 88, 40);
    lblMaker = MakeLabel(QStringLiteral("Arvelstad Spielwerkstatt"), Panel1, "lblMaker", 8, 88);
    Comments = new QLabel(QStringLiteral("Eulenweg 3"), Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    // The width is fixed and the height follows from the text wrapped to 64 pixels.
    Comments->setGeometry(8, 112, 64, Comments->heightForWidth(64));
    Label1 = MakeLabel(QStringLiteral("99999 Wolkenkuckucksheim"), Panel1, "Label1", 8, 128);
    for (QLabel* label : {Pellarino, lblVer, lblMaker, Comments, Label1})
        label->setFocusPolicy(Qt::NoFocus);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Centred in the window's width: (298 - 75) / 2 gives 111.
    OKButton->setGeometry(111, 180, 75, 25);
    // As the default button it also answers Enter.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setFocus();

    // A failure here is shown, and the window is shown all the same.
    RunHandler([&] { FormCreate(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable); });
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::FormCreate(const QString& executable)
{
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    // All four numbers are read but only the first two are shown: 1, 2, 3, 4 gives "Version 1.2".
    if (!ReadVersionNumbers(executable.toStdString(), major, minor, release, build))
        return;
    lblVer->setText(QStringLiteral("Version %1.%2").arg(major).arg(minor));
    // The label was sized to its first text, and a longer one would be cut off.
    lblVer->adjustSize();
}

void TfrmAbout::keyPressEvent(QKeyEvent* event)
{
    // There is no cancel button, so Esc does nothing.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would close the window on Esc, so it is not called; accepting the
        // event also keeps it from going on to the parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done on showing rather than in the constructor, so the window is centred again each time it
    // is shown.
    CentreOnScreen(this);
}

} // namespace pellarino

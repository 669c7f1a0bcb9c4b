// SPDX-License-Identifier: GPL-2.0-or-later
#include "Memory.h"

#include "About.h"
#include "Application.h"
#include "ErrorReport.h"
#include "BildList.h"
#include "CardBoard.h"
#include "DecoderHelper.h"
#include "Errors.h"
#include "Groesse.h"
#include "ListFileIO.h"
#include "MediaPlayer.h"
#include "Pause.h"
#include "PictureName.h"
#include "Text.h"
#include "WindowLook.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSessionManager>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <stdexcept>

namespace pellarino {

TfrmZoravel* frmZoravel = nullptr;

namespace {

// The whole window, frame included, until stored bounds say otherwise.
constexpr QSize kDefaultWindowSize(700, 600);

// How long a pause waits for the pictures of the cards just turned.

} // namespace

TfrmZoravel::TfrmZoravel(TZoravelServices services)
    : FServices(std::move(services)), FRandom(FServices.Random ? *FServices.Random : FOwnRandom), FGame(*this, FRandom),
      FFailures([this] { return FBoard && FBoard->Decoding(); },
                [](const std::string& message) { ShowException(EError("EInvalidGraphic", message)); })
{
    // The settings store and the title music are the platform's: main() chooses them.
    if (!FServices.Store || !FServices.OpenMusic)
        throw std::invalid_argument("TfrmZoravel needs a settings store and a title music");
    PrepareDecoderHelpers();
    frmZoravel = this;
    setObjectName(QStringLiteral("frmZoravel"));
    setWindowTitle(QStringLiteral("Memory"));
    // The taskbar shows the application title, the caption shows the window's own.
    setWindowIconText(QStringLiteral("Pellarino"));
    if (!FServices.Pictures)
        FServices.Pictures = std::make_shared<TPictureStore>();
    if (!FServices.Pause) {
        FOwnPause = std::make_unique<TPause>();
        FServices.Pause = FOwnPause.get();
    }
    try {
        CreateControls();
        CreateMenus();
        // The size a first start opens at, and with it the first layout of its contents.
        FBounds.Set(QRect(pos(), kDefaultWindowSize));
        CreateMediaPlayer();
    } catch (...) {
        frmZoravel = nullptr;
        throw;
    }
    // A failure here is shown and the window is created and shown all the same.
    RunHandler([this] { FormCreate(); });
    // The desktop session's end: the settings are stored now, since the display connection may
    // be gone before the session manager lets the program end by itself.
    connect(qApp, &QGuiApplication::commitDataRequest, this, Handler([this] { SaveDefaults(); }));
}

TfrmZoravel::~TfrmZoravel()
{
    FormDestroy();
    // Before the cells it draws; its workers are called off.
    delete FBoard;
    FBoard = nullptr;
    if (frmZoravel == this)
        frmZoravel = nullptr;
}

void TfrmZoravel::CreateControls()
{
    ApplyWindowFont(this);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    auto* outer = new QVBoxLayout(client);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    panTop = MakePanel(client, "panTop");
    panTop->setFixedHeight(34);
    sttTitle = new QLabel(QStringLiteral("Pellarino"), panTop);
    sttTitle->setObjectName(QStringLiteral("sttTitle"));
    sttTitle->setAlignment(Qt::AlignCenter);
    sttTitle->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sttTitle->setAutoFillBackground(true);
    QPalette titlePalette = sttTitle->palette();
    // A field's colours, which every palette, light or dark, gives enough contrast.
    titlePalette.setColor(QPalette::Window, titlePalette.color(QPalette::Base));
    titlePalette.setColor(QPalette::WindowText, titlePalette.color(QPalette::Text));
    sttTitle->setPalette(titlePalette);
    QFont titleFont(QStringLiteral("Liberation Sans"));
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    sttTitle->setFont(titleFont);
    sttTitle->setGeometry(0, 5, 150, 25);
    sttTitle->setAccessibleName(QStringLiteral("Titel: Pellarino"));

    auto* middle = new QHBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    Panel4 = MakePanel(client, "Panel4");
    Panel4->setFixedWidth(10);
    Panel5 = MakePanel(client, "Panel5");
    Panel5->setFixedWidth(10);
    panMain = new QFrame(client);
    panMain->setObjectName(QStringLiteral("panMain"));
    panMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panMain->setLineWidth(2);
    panMain->setMinimumSize(0, 0);
    panMain->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    panMain->setContextMenuPolicy(Qt::DefaultContextMenu);
    panMain->installEventFilter(this);
    panMain->setAccessibleName(QStringLiteral("Spielfläche"));
    panTop->installEventFilter(this);
    middle->addWidget(Panel4);
    middle->addWidget(panMain, 1);
    middle->addWidget(Panel5);

    Panel2 = MakePanel(client, "Panel2");
    Panel2->setFixedHeight(10);

    outer->addWidget(panTop);
    outer->addLayout(middle, 1);
    outer->addWidget(Panel2);

    // The cards, above the media player (see CreateMediaPlayer).
    FBoard = new TCardBoard(panMain);
    FBoard->OnClick = Handler([this](const TCardFrame& cell) { Image1Click(cell); });
    // A picture that fails while it is decoded takes the same way as one that fails to load:
    // the game turns its cards face down again, and the failure is reported.
    FBoard->OnPictureFailed = [this](const std::vector<int>& cards, const std::string& message) {
        for (const int card : cards)
            RunHandler([this, card] { FGame.PictureFailed(card); });
        FFailures.Add(message);
    };
    FBoard->OnSettled = [this] { FFailures.Settled(); };
    FBoard->OnDecoded = [this] { FServices.Pause->Wake(); };
    FBoard->DescribeCard = [this](int card) { return DescribeCard(card); };

    // The grid reaches under the board area's right and bottom border; the border is drawn
    // once more above the cards so that it stays in view, letting clicks through.
    FBorder = new QFrame(panMain);
    FBorder->setObjectName(QStringLiteral("panMainBorder"));
    FBorder->setFrameStyle(panMain->frameStyle());
    FBorder->setLineWidth(panMain->lineWidth());
    FBorder->setAttribute(Qt::WA_TransparentForMouseEvents);
    FBorder->setFocusPolicy(Qt::NoFocus);
    FBorder->setGeometry(panMain->rect());
}

void TfrmZoravel::CreateMediaPlayer()
{
    // The control takes the piece now; when it did not open, the window is not created. Made
    // last, so that the piece's opening (on a thread of its own) has the making of the rest of
    // the window to finish in, and put beneath the cards, which cover it.
    MediaPlayer1 = new TMediaPlayer(FServices.OpenMusic(), panMain);
    MediaPlayer1->setGeometry(40, 32, 253, 30);
    MediaPlayer1->lower();
    MediaPlayer1->setFocus();
}

void TfrmZoravel::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setFocusPolicy(Qt::NoFocus);

    Alleumdrehen1 = bar->addMenu(QStringLiteral("Datei"));
    mnuListebearbeiten = Alleumdrehen1->addAction(QStringLiteral("Bilderliste bearbeiten"), this, Handler([this] { mnuListebearbeitenClick(); }));
    mnuSave = Alleumdrehen1->addAction(QStringLiteral("Speichern"));
    mnuSave->setEnabled(false);

    Optionen1 = bar->addMenu(QStringLiteral("Spiel"));
    mnuStart = Optionen1->addAction(QStringLiteral("Start"), this, Handler([this] { btnNeuClick(); }));
    mnuDrehen = Optionen1->addAction(QStringLiteral("Alle umdrehen"), this, Handler([this] { btnAllClick(); }));
    Optionen1->addSeparator();
    mnuEnde = Optionen1->addAction(QStringLiteral("Beenden"), this, Handler([this] { mnuEndeClick(); }));

    Parameter1 = bar->addMenu(QStringLiteral("Einstellungen"));
    mnuNoDoubles = Parameter1->addAction(QStringLiteral("Keine doppelten Bilder"));
    mnuMusik = Parameter1->addAction(QStringLiteral("Musik"));
    for (QAction* option : {mnuNoDoubles, mnuMusik}) {
        option->setCheckable(true);
        option->setChecked(true);
    }
    // The handlers invert the check marks themselves; undo the toolkit's own toggle first.
    connect(mnuNoDoubles, &QAction::triggered, this, Handler([this] {
        mnuNoDoubles->setChecked(!mnuNoDoubles->isChecked());
        mnuNoDoublesClick();
    }));
    connect(mnuMusik, &QAction::triggered, this, Handler([this] {
        mnuMusik->setChecked(!mnuMusik->isChecked());
        mnuMusikClick();
    }));
    Gre1 = Parameter1->addAction(QStringLiteral(" Größe ..."), this, Handler([this] { Gre1Click(); }));
    // Off at first: the cards stretch their pictures unless a parent asks for this.
    mnuZuschneiden = Parameter1->addAction(QStringLiteral("Fotos zuschneiden"));
    mnuZuschneiden->setCheckable(true);
    connect(mnuZuschneiden, &QAction::triggered, this, Handler([this] {
        mnuZuschneiden->setChecked(!mnuZuschneiden->isChecked());
        mnuZuschneidenClick();
    }));

    Hilfe1 = bar->addAction(QStringLiteral("Hilfe"));
    connect(Hilfe1, &QAction::triggered, this, Handler([this] { Hilfe1Click(); }));

    popMemory = new QMenu(this);
    popNeu = popMemory->addAction(QStringLiteral("Neues Spiel"), this, Handler([this] { btnNeuClick(); }));
    Umdrehen1 = popMemory->addAction(QStringLiteral("Umdrehen"), this, Handler([this] { btnAllClick(); }));
}

void TfrmZoravel::FormCreate()
{
    MediaPlayer1->Music().Start();
    FRandom.Seed(MillisecondsSinceMidnightUtc());
    LoadDefaults();
    ReloadPictures();
}

void TfrmZoravel::FormDestroy()
{
    SaveDefaults();
    FGame.Clear();
    FBoard->Clear();
}

bool TfrmZoravel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panMain && event->type() == QEvent::Resize)
        FBorder->setGeometry(panMain->rect());
    if ((watched == panMain || watched == panTop) && event->type() == QEvent::Resize)
        FormResize();
    if (watched == panMain && event->type() == QEvent::ContextMenu) {
        // Also over a card: the cards have no menu of their own.
        popMemory->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmZoravel::BuildBoard(int cols, int rows)
{
    // Refuses impossible sizes before the old board is touched.
    FGame.BuildBoard(cols, rows);
    FBoard->Build(cols, rows);
    FormResize();
}

void TfrmZoravel::ReloadPictures()
{
    // Empty first: when the list cannot be read, the board is built without pictures.
    FGame.SetPlayList({});
    FGame.SetPlayList(PlayListFromLines(ReadListFile()));
    BuildBoard(FGame.Cols(), FGame.Rows());
}

void TfrmZoravel::FormResize()
{
    // The grid starts inside the board area's border and reaches under its right and bottom
    // edge, which FBorder draws once more above the cards.
    if (FBoard)
        FBoard->Layout(QRect(panMain->contentsRect().topLeft(), panMain->size()));
    sttTitle->move(qMax(0, (panTop->width() - sttTitle->width()) / 2), sttTitle->y());
    ScheduleDecodeAhead();
}

void TfrmZoravel::btnNeuClick()
{
    const TCardBoard::TWholeChange dealt(*FBoard);
    FGame.Deal(mnuNoDoubles->isChecked());
    ScheduleDecodeAhead();
}

void TfrmZoravel::ScheduleDecodeAhead()
{
    // Once per turn of the event loop: a resize by dragging lays the board out many times.
    if (FAheadScheduled)
        return;
    FAheadScheduled = true;
    QTimer::singleShot(0, this, Handler([this] {
        FAheadScheduled = false;
        DecodeAhead();
    }));
}

void TfrmZoravel::DecodeAhead()
{
    // Each picture still in play once; the files are found now, on this thread (the current
    // folder may change later), and loaded by the workers.
    std::vector<TCardBoard::TAhead> ahead;
    std::vector<bool> asked(FGame.PlayList().size());
    for (int card = 1; card <= FGame.CardsBuilt(); ++card) {
        const TCard& shown = FGame.Card(card);
        const auto index = static_cast<std::size_t>(shown.PicIndex);
        if (shown.PicIndex < 0 || shown.Found || index >= asked.size() || asked[index])
            continue;
        asked[index] = true;
        const std::string stored = FGame.PlayList()[index];
        const std::string path = PicturePath(stored);
        const std::string key = TLoadedPictures::Key(stored, path);
        ahead.push_back({card, key, [pictures = FServices.Pictures, stored, path, key, loaded = FLoaded] {
                             TPictureRef picture = LoadPicture(pictures, stored, path);
                             loaded->Keep(key, picture);
                             return picture;
                         }});
    }
    // What an earlier deal loaded is not taken: its files may have changed since.
    FLoaded->Clear();
    FBoard->DecodeAhead(std::move(ahead));
}

void TfrmZoravel::btnAllClick()
{
    const TCardBoard::TWholeChange turned(*FBoard);
    // What fails now and what fails while the pictures are decoded share one box.
    try {
        FGame.TurnAll();
    } catch (const EPicturesFailed& failure) {
        FFailures.Add(failure.what(), failure.Count());
    } catch (const EError& failure) {
        FFailures.Add(failure.what());
    }
}

void TfrmZoravel::Image1Click(const TCardFrame& sender)
{
    // Taken first: a command run during the move's pause may replace the cells.
    const int card = sender.Tag();
    FGame.CardClick(card);
}

void TfrmZoravel::mnuNoDoublesClick()
{
    mnuNoDoubles->setChecked(!mnuNoDoubles->isChecked());
}

void TfrmZoravel::mnuMusikClick()
{
    mnuMusik->setChecked(!mnuMusik->isChecked());
    FollowMusik();
}

void TfrmZoravel::mnuZuschneidenClick()
{
    SetCropChecked(!mnuZuschneiden->isChecked());
}

void TfrmZoravel::FollowMusik()
{
    if (mnuMusik->isChecked())
        MediaPlayer1->Music().Start();
    else
        MediaPlayer1->Music().Stop();
    MediaPlayer1->UpdateButtons();
}

void TfrmZoravel::mnuListebearbeitenClick()
{
    int result = QDialog::Rejected;
    {
        auto editor = std::make_unique<TfrmBildList>(this, FServices.Pictures);
        // Where the cards keep the photos' proportions, the preview shows the whole photo so.
        editor->SetWholePreview(mnuZuschneiden->isChecked());
        // Checked at the cards' size, the pictures are ready in the store when the board is built anew.
        if (const QSize card = FBoard->LargestCard(); !card.isEmpty())
            editor->SetCardSize(card);
        result = editor->exec();
    }
    // Rebuilding the board lays it out too.
    if (result == QDialog::Accepted)
        ReloadPictures();
}

void TfrmZoravel::Gre1Click()
{
    auto dialog = std::make_unique<TfrmGroesse>(this);
    dialog->SetBreite(FGame.Cols());
    dialog->SetHoehe(FGame.Rows());
    if (dialog->exec() != QDialog::Accepted)
        return;
    const int cols = dialog->GetBreite();
    const int rows = dialog->GetHoehe();
    // Either way the board is laid out: rebuilding it does that too.
    if (cols != FGame.Cols() || rows != FGame.Rows())
        BuildBoard(cols, rows);
    else
        FormResize();
}

void TfrmZoravel::Hilfe1Click()
{
    auto about = std::make_unique<TfrmAbout>(this);
    about->exec();
}

void TfrmZoravel::mnuEndeClick()
{
    close();
}

void TfrmZoravel::LoadDefaults()
{
    FGame.SetSize(kDefaultCols, kDefaultRows);
    SetWidth(kDefaultWindowSize.width());
    SetHeight(kDefaultWindowSize.height());
    LoadStoredSettings(*FServices.Store, *this);
    FBounds.FitToScreen();
    FollowMusik();
}

void TfrmZoravel::SaveDefaults()
{
    SaveStoredSettings(*FServices.Store, *this);
}

bool TfrmZoravel::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    FBounds.WindowEvent(*event);
    return handled;
}

void TfrmZoravel::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (FPainted)
        return;
    FPainted = true;
    // Once the window is on the screen, the music moves from its silent stand-in to the sound
    // device, which takes a moment to open.
    QTimer::singleShot(0, this, Handler([this] {
        MediaPlayer1->Music().UseSoundDevice();
        MediaPlayer1->UpdateButtons();
        // The decoder helpers start now, so the first card turned need not wait for them.
        WarmDecoderHelpers();
    }));
}

void TfrmZoravel::ShowBack(int card)
{
    FBoard->SetPicture(card, LoadPicture(FServices.Pictures, kCardBack));
}

void TfrmZoravel::ShowPicture(int card, const std::string& path)
{
    // No file is read here: the work ahead has loaded the picture, or a worker loads it now.
    const std::string found = PicturePath(path);
    const std::string key = TLoadedPictures::Key(path, found);
    if (TPictureRef loaded = FLoaded->Find(key))
        FBoard->SetPicture(card, std::move(loaded));
    else
        FBoard->LoadPicture(card, key, [pictures = FServices.Pictures, path, found] { return LoadPicture(pictures, path, found); });
}

void TfrmZoravel::ClearPicture(int card)
{
    FBoard->SetPicture(card, nullptr);
}

TCardDescription TfrmZoravel::DescribeCard(int card) const
{
    using TState = TCardDescription::TState;
    if (card < 1 || card > FGame.CardsBuilt())
        return {};
    const TCard& shown = FGame.Card(card);
    if (shown.Found)
        return {TState::Found, {}};
    if (shown.PicIndex == -1)
        return {};
    if (!shown.FaceUp)
        return {TState::FaceDown, {}};
    // A list read anew may be shorter than the board that still shows its pictures.
    const auto& list = FGame.PlayList();
    const auto index = static_cast<std::size_t>(shown.PicIndex);
    return {TState::FaceUp, QString::fromStdString(SpokenPictureName(index < list.size() ? BytesToUtf8(list[index]) : std::string()))};
}

bool TfrmZoravel::PictureShown(int card)
{
    return !FBoard->PicturePending(card);
}

void TfrmZoravel::Beep()
{
    if (FServices.Beep)
        FServices.Beep();
    else
        QApplication::beep();
}

void TfrmZoravel::PauseStep()
{
    // The step begins by drawing the cards just turned, which asks for their pictures; they
    // arrive while it waits in the event loop.
    FServices.Pause->Step();
}

void TfrmZoravel::PictureWaitStep(const std::function<bool()>& settled)
{
    // Woken by each picture that arrives (see OnDecoded), not by a clock.
    FServices.Pause->StepUntil(settled);
}

bool TfrmZoravel::CropChecked() const { return mnuZuschneiden->isChecked(); }
void TfrmZoravel::SetCropChecked(bool checked)
{
    mnuZuschneiden->setChecked(checked);
    FBoard->SetFit(checked ? TPicture::TFit::Cover : TPicture::TFit::Stretch);
}
bool TfrmZoravel::MusikChecked() const { return mnuMusik->isChecked(); }
void TfrmZoravel::SetMusikChecked(bool checked) { mnuMusik->setChecked(checked); }
bool TfrmZoravel::NoDoublesChecked() const { return mnuNoDoubles->isChecked(); }
void TfrmZoravel::SetNoDoublesChecked(bool checked) { mnuNoDoubles->setChecked(checked); }
int TfrmZoravel::Cols() const { return FGame.Cols(); }
void TfrmZoravel::SetCols(int cols) { FGame.SetSize(cols, FGame.Rows()); }
int TfrmZoravel::Rows() const { return FGame.Rows(); }
void TfrmZoravel::SetRows(int rows) { FGame.SetSize(FGame.Cols(), rows); }
// Bounds are the whole window's, frame included.
int TfrmZoravel::Top() const { return FBounds.Current().top(); }
void TfrmZoravel::SetTop(int top) { FBounds.Set(FBounds.Wanted().translated(0, top - FBounds.Wanted().top())); }
int TfrmZoravel::Left() const { return FBounds.Current().left(); }
void TfrmZoravel::SetLeft(int left) { FBounds.Set(FBounds.Wanted().translated(left - FBounds.Wanted().left(), 0)); }
int TfrmZoravel::Width() const { return FBounds.Current().width(); }
void TfrmZoravel::SetWidth(int width) { FBounds.Set(QRect(FBounds.Wanted().topLeft(), QSize(width, FBounds.Wanted().height()))); }
int TfrmZoravel::Height() const { return FBounds.Current().height(); }
void TfrmZoravel::SetHeight(int height) { FBounds.Set(QRect(FBounds.Wanted().topLeft(), QSize(FBounds.Wanted().width(), height))); }

} // namespace pellarino

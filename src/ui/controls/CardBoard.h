// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "CardFrame.h"
#include "DecodeQueue.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace pellarino {

// What a card shows, as assistive technology reads it out.
struct TCardDescription {
    enum class TState { Empty, FaceDown, FaceUp, Found };
    TState State = TState::Empty;
    QString Picture; // the picture's spoken name, only when face up
};

// The cards of the board, drawn in one control above the board area: thousands of cards as
// controls of their own would cost the window its speed. The board owns the cells: it builds,
// numbers and places them. Pictures are decoded on worker threads; each card is drawn when its
// picture is there.
class TCardBoard : public QWidget {
    Q_OBJECT
public:
    explicit TCardBoard(QWidget* parent);

    // Called with the cell whose picture was clicked with the left button.
    std::function<void(const TCardFrame&)> OnClick;
    // Called when a card's picture failed while it was decoded, with the cards that showed it
    // (they show nothing now) and the message. Without it the failure is reported in a box.
    std::function<void(const std::vector<int>& cards, const std::string& message)> OnPictureFailed;
    // Called when no decoding is under way any more.
    std::function<void()> OnSettled;
    // Called whenever a decoding's result has reached the cards (drawn, or failed and reported).
    std::function<void()> OnDecoded;
    // Tells what a card (numbered from 1) shows; the game knows, the board only draws.
    std::function<TCardDescription(int card)> DescribeCard;

    // A board of cols x rows cells, numbered column by column from 1, showing nothing; laid out
    // by the next Layout.
    void Build(int cols, int rows);
    // No cells at all.
    void Clear();
    // Places the cells in a grid of equal cells: grid's size divided by the columns and rows,
    // from grid's top left corner (in the board area's coordinates); then draws them anew.
    void Layout(const QRect& grid);

    const std::vector<TCardFrame>& Cells() const { return FCells; }
    int CardCount() const { return static_cast<int>(FCells.size()); }
    int Cols() const { return FCols; }
    int Rows() const { return FRows; }
    TCardDescription Describe(int card) const;
    // Clicks a card's picture for assistive technology: from the event loop, as a real click
    // arrives, so it takes the same way (and is refused the same way during a pause).
    void Activate(int card);

    // While one lives, changes of single cards are not announced one by one: a deal or
    // "Alle umdrehen" changes the whole list once.
    class TWholeChange {
    public:
        explicit TWholeChange(TCardBoard& board);
        ~TWholeChange();
        TWholeChange(const TWholeChange&) = delete;
        TWholeChange& operator=(const TWholeChange&) = delete;

    private:
        TCardBoard& FBoard;
    };
    // The cell at a column and row (from 1), or null.
    const TCardFrame* Cell(int col, int row) const;
    // The cell of a card (numbered from 1), or null.
    const TCardFrame* Card(int card) const;
    // The picture of a card; null empties it. A card that does not exist fails.
    void SetPicture(int card, TPictureRef picture);
    // Loads a card's picture on a worker and shows it once it is decoded, before every picture
    // decoded ahead (see TDecodeQueue::RequestLoad): the card shows what it showed until then,
    // and its picture counts as pending. One that fails to load fails as one that fails to
    // decode does (OnPictureFailed). load must not touch the window; cards loading under the
    // same key share one load. A card that does not exist fails.
    void LoadPicture(int card, const std::string& key, std::function<TPictureRef()> load);
    // Whether the cards' pictures are stretched over them (the default) or cover them with their
    // proportions kept, cut at the edges ("Fotos zuschneiden"); every card is drawn anew.
    void SetFit(TPicture::TFit fit);
    // The cell under a point of the board area (panMain), or null.
    const TCardFrame* CellAt(QPoint inBoardArea) const;

    // Waits until every card's picture is decoded and drawn, at most timeoutMs when given (-1:
    // no limit). Whether all are drawn; a window not on the screen draws nothing and waits for
    // nothing.
    bool WaitForPictures(int timeoutMs = -1);
    // Cards whose picture is not yet drawn at their size.
    int PicturesMissing() const;
    // Whether a card's picture is still to be drawn on a window on the screen (a window not on
    // the screen draws nothing, so nothing is on its way there).
    bool PicturePending(int card) const;
    // Whether a decoding waits or runs.
    bool Decoding();
    // Waits until every decoding, the work ahead included, is done and its result handed out
    // (for tests and benchmarks).
    void WaitForDecodings() { FQueue.WaitForDone(); }
    // Has pictures decoded before their cards are turned, at the size the largest card has now
    // in device pixels, behind every picture a card shows (see TDecodeQueue::RequestAhead). Replaces what
    // was still waiting of an earlier call. Each entry: a card, and how its picture is loaded on
    // a worker (by value: it must not touch the window), under a key that names the picture. What
    // runs ahead for a picture none of them names any more, and no card waits for, is called off.
    struct TAhead {
        int Card;
        std::string Key;
        std::function<TPictureRef()> Load;
    };
    void DecodeAhead(std::vector<TAhead> pictures);
    // The size the largest card's picture is drawn at, in device pixels. The cards of a layout
    // differ by a pixel at most: a picture decoded for it serves whichever of its cards is turned.
    QSize LargestCard() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TCardFrame* CellOf(int col, int row);
    TCardFrame* CardOf(int card);
    QSize Target(const TCardFrame& cell) const;
    void PaintCell(QPainter& painter, TCardFrame& cell);
    void Decoded(const TDecoded& result);
    bool IsMissing(const TCardFrame& cell) const;
    bool OnScreen() const;
    // Announces changed cards to assistive technology, if any listens.
    void Changed(int card);
    void AnnounceChanges();

    int FCols = 0;
    int FRows = 0;
    std::vector<TCardFrame> FCells; // row by row
    TPicture::TFit FFit = TPicture::TFit::Stretch; // every cell's
    // The card number where the left button went down, as long as it is held; 0: none. A
    // number, not a cell: the cells may be rebuilt in between.
    int FPressed = 0;
    TDecodeQueue FQueue;
    // Cards changed since the last announcement, and whether the whole list changed; announced
    // from the event loop, once the game has set the cards' state.
    std::vector<int> FChanged;
    bool FChangedWhole = false;
    int FWholeChanges = 0;
    int FAnnounced = 0; // the card last announced with the accessible focus
    QTimer FAnnounce;
};

} // namespace pellarino

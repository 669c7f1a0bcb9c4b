// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Picture.h"

#include <QWidget>

#include <memory>

namespace pellarino {

class TDecodeQueue;
struct TDecoded;

// The picture control: draws its picture stretched over its whole size (proportions not kept),
// can be emptied, and carries a number, its tag. The picture is decoded on a worker thread and
// drawn when it is there.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // Loads a picture file (as LoadPicture); on failure the control keeps what it showed.
    void LoadFromFile(const std::string& storedPath);
    void SetPicture(TPictureRef picture);
    void Clear();
    bool HasPicture() const { return FPicture != nullptr; }
    // A preview stays quiet: a picture that fails while drawing hides the control instead of
    // being reported.
    void SetQuiet(bool quiet) { FQuiet = quiet; }
    const TPictureRef& Picture() const { return FPicture; }
    // Waits until the picture is drawn at the control's size, or failed; at most timeoutMs when
    // given (-1: no limit). For tests.
    bool WaitForPicture(int timeoutMs = -1);

signals:
    void Clicked(TImage* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QSize Target() const;
    bool Drawn() const;
    void Decoded(const TDecoded& result);
    void Fail(const std::string& message);

    TPictureRef FPicture;
    std::shared_ptr<const QImage> FRendered;
    bool FRenderedIsCurrent = false; // else it is what the control showed before
    std::unique_ptr<TDecodeQueue> FQueue; // made when first needed
    int FTag = 0;
    bool FPressed = false;
    bool FQuiet = false;
};

} // namespace pellarino

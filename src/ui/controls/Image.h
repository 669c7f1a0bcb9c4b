// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PictureSlot.h"

#include <QWidget>

#include <memory>

namespace pellarino {

class TDecodeQueue;
struct TDecoded;

// The picture control: draws its picture stretched over its whole size (proportions not kept,
// unless asked to) and can be emptied. The picture is decoded on a worker thread and drawn when it is there.
class TImage : public QWidget {
    Q_OBJECT
public:
    // Pictures loaded from files keep what they decode in pictures.
    TImage(QWidget* parent, TPictureStorePtr pictures);
    ~TImage() override;

    // Loads a picture file (as LoadPicture); on failure the control keeps what it showed.
    void LoadFromFile(const std::string& storedPath);
    // Loads a picture file for a preview, off the window's thread: the control is emptied, the
    // file found now and opened, read and decoded on a worker, and drawn once it is there. A file
    // that fails leaves the control empty and is told as a decoding's failure is (Failed, when
    // quiet). A later load or picture replaces one still under way.
    void LoadInBackground(const std::string& storedPath);
    // Whether such a load is still under way.
    bool Loading() const { return FLoading; }
    void SetPicture(TPictureRef picture);
    void Clear();
    bool HasPicture() const { return FSlot.Picture() != nullptr; }
    // A preview stays quiet: a picture that fails while drawing hides the control instead of
    // being reported.
    void SetQuiet(bool quiet) { FQuiet = quiet; }
    // A control that keeps the picture's proportions draws it as large as fits, centred, on its
    // face colour (once the picture's size is known from its first decoding).
    void SetProportional(bool proportional);
    const TPictureRef& Picture() const { return FSlot.Picture(); }
    // Waits until the picture (or the one loading in the background) is drawn at the control's
    // size, or failed; at most timeoutMs when
    // given (-1: no limit). For tests.
    bool WaitForPicture(int timeoutMs = -1);

signals:
    // The picture is drawn: its own size in pixels, as shown.
    void Shown(QSize natural);
    // A quiet control's picture failed while it was decoded: the failure's message.
    void Failed(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the picture is drawn (the whole control unless proportional), and that in device
    // pixels.
    QRect Place() const;
    QSize Target() const;
    void Decoded(const TDecoded& result);
    void Fail(const TPictureFailure& failure);
    TDecodeQueue& Queue();

    TPictureStorePtr FPictures;
    TPictureSlot FSlot;
    std::unique_ptr<TDecodeQueue> FQueue; // made when first needed
    bool FQuiet = false;
    bool FProportional = false;
    bool FLoading = false;
    int FLoads = 0; // counts the loads in the background, so only the last one is shown
};

} // namespace pellarino

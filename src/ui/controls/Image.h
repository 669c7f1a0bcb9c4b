// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Picture.h"

#include <QWidget>

namespace pellarino {

// The picture control: draws its picture stretched over its whole size (proportions not kept),
// can be emptied, and carries a number, its tag.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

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

signals:
    void Clicked(TImage* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TPictureRef FPicture;
    std::shared_ptr<const QImage> FRendered;
    int FTag = 0;
    bool FPressed = false;
    bool FQuiet = false;
};

} // namespace pellarino

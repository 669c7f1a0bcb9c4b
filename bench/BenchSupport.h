// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "ResidentMemory.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

namespace bench {

// The resident memory that work added at its peak, in KiB, measured in a fresh run of this
// program (given the arguments), so no measurement inherits another's peak. The fresh run
// calls ReportPeakMemory after its work.
// helpersKiB: the peaks of its decoder helpers, summed (more than they ever held at once).
// togetherKiB: the most the run and its helpers held resident at one moment (sampled every
// 10 ms, so a shorter peak may be missed).
long PeakMemoryKiB(const QStringList& arguments, long* helpersKiB = nullptr, long* togetherKiB = nullptr);
void ReportPeakMemory(long startKiB);

// Leaves out the offscreen platform's notice for every window shown.
void QuietOffscreenPlatform();

// libjpeg's fastest way through a JPEG: decoded at 1/8 of its size on one thread, nothing kept.
void DecodeEighth(const QString& path);

// A photograph-like picture: gradients and fine noise, so its JPEG has realistic entropy.
QImage Photo(int width, int height, int seed);

// Where the benchmarks keep the photos they make once, as encoding them takes a while:
// PELLARINO_BENCH_CACHE, else ~/.cache/pellarino-bench.
QString CacheFolder();

// The naive way to show a picture on a card: the whole file as a pixmap, scaled per control.
class TNaiveImage : public QWidget {
public:
    using QWidget::QWidget;
    void Load(const QString& path) { FPixmap = QPixmap(path); update(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap FPixmap;
};

// Lays out a grid of widgets over a parent the way the board does.
void LayOut(QWidget* parent, const std::vector<QWidget*>& cards, int cols, int rows);

} // namespace bench

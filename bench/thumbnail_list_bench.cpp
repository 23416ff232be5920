// A scrolling list of 1,000 picture thumbnails: how long the list takes to build, how long until
// every picture is shown, and how long a frame of scrolling takes once they are there.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/release/bench/thumbnail_list_bench
#include "quick_mode.h"
#include "ui/views/thumbnail_loader.h"
#include "ui/views/thumbnails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// Writes flat-coloured JPEGs to a temporary directory, builds one thumbnail widget for each in a
// scroll area, and prints timings for three phases. The phases depend on their order: the widgets
// must exist before the wait, and scrolling is timed only once each one reports its image. One
// timer runs through building and loading, so the second figure includes the first. No exec() runs
// here, so events are handled only where processEvents is called.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int kPictures = qm::bench::sized(1000, 20);
    QTemporaryDir dir;
    for (int i = 0; i < kPictures; ++i) {
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i % 360, 160, 220));
        photo.save(dir.path() + QStringLiteral("/p%1.jpg").arg(i), "JPG", 85);
    }

    QScrollArea area;
    area.resize(600, 800);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    std::vector<qm::FilePathThumbnail*> thumbnails;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kPictures; ++i) {
        auto* thumbnail = new qm::FilePathThumbnail(dir.path() + QStringLiteral("/p%1.jpg").arg(i), qm::FileType::image, 64);
        // Ten columns to a row: picture 37 goes to row 3, column 7.
        grid->addWidget(thumbnail, i / 10, i % 10);
        thumbnails.push_back(thumbnail);
    }
    // The grid is already filled, so the content widget takes its full size from the layout here.
    area.setWidget(content);
    area.show();
    const qint64 buildMs = timer.elapsed();

    while (!std::all_of(thumbnails.begin(), thumbnails.end(), [](const auto* t) { return t->showsImage(); })) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 loadedMs = timer.elapsed();

    QScrollBar* bar = area.verticalScrollBar();
    std::vector<qint64> frameUs;
    QElapsedTimer frame;
    for (int step = 0; step <= 200; ++step) {
        frame.start();
        // Multiplying first keeps the integer division useful: with a maximum of 6000, step 50
        // gives 1500, whereas step / 200 would stay 0 until the last step.
        bar->setValue(bar->maximum() * step / 200);
        // repaint() draws at once, so the painting falls inside the measured frame.
        area.viewport()->repaint();
        QCoreApplication::processEvents();
        frameUs.push_back(frame.nsecsElapsed() / 1000);
    }
    std::sort(frameUs.begin(), frameUs.end());
    // 201 sorted samples put the median at index 100.
    const qint64 medianFrameUs = frameUs[frameUs.size() / 2];
    const qint64 worstFrameUs = frameUs.back();
    std::printf("thumbnails: %d pictures of 1600x1200\n", kPictures);
    std::printf("list built on the application thread: %lld ms\n", static_cast<long long>(buildMs));
    std::printf("all pictures shown after: %lld ms (%d decodes)\n", static_cast<long long>(loadedMs),
                qm::ThumbnailLoader::instance().decodes());
    std::printf("scroll frame: median %.2f ms, worst %.2f ms (target below 16 ms)\n", medianFrameUs / 1000.0,
                worstFrameUs / 1000.0);
    return 0;
}

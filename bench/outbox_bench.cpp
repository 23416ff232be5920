// The outbox over 10,000 pending files: storing them, restoring them from the database as at
// start, opening and drawing the screen, the slowest frame of scrolling through it, removing one
// entry, then a thousand one after another, and clearing the box. Each figure is printed with the
// load average of that moment.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/release/bench/outbox_bench
#include "bench_support.h"
#include "core/db/app_database.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "cpu_use.h"
#include "ui/sending/outbox_entry_list.h"
#include "ui/sending/selected_files_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Every index, count and check below derives from this, so both sizes must suit them: 10,000 in a
// full run, 200 in a quick one.
const int kEntries = qm::bench::sized(10'000, 200);

// Small files, a tenth of them pictures (whose thumbnails are decoded while scrolling).
QStringList makeFiles(const QTemporaryDir& dir) {
    QStringList paths;
    for (int i = 0; i < kEntries; ++i) {
        const bool picture = i % 10 == 0;
        // The number is padded to five digits, so entry 10 becomes "file 00010.png" and entry 11
        // "file 00011.bin".
        const QString path = dir.filePath(QStringLiteral("file %1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(picture ? u"png" : u"bin"));
        if (picture) {
            QImage image(320, 240, QImage::Format_RGB32);
            // Only multiples of ten come here, so the hue steps by 10 and wraps at 360, which
            // keeps it inside the 0 to 359 that HSV takes.
            image.fill(QColor::fromHsv(i % 360, 160, 220));
            qm::bench::check(image.save(path), "write a picture");
        } else {
            QFile file(path);
            qm::bench::check(file.open(QIODevice::WriteOnly) && file.write("x") == 1, "write a file");
        }
        paths << path;
    }
    return paths;
}

// Reads the nanosecond count because elapsed() gives whole milliseconds, too coarse for a single
// frame. The timer keeps running, so two reports after one start() are cumulative.
double millisecondsOf(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

void report(const char* what, double milliseconds, const char* target = "") {
    std::printf("%-52s %9.1f ms%s   load %s\n", what, milliseconds, target, qPrintable(qm::bench::loadAverage()));
}

// Waits for the read to answer, and checks the result before it is dereferenced. Called under a
// running timer, it adds the cost of reading every remaining row to the figure.
std::size_t storedRows(qm::AppDatabase& database) {
    const auto rows = qm::bench::wait(qm::SelectFileDao(database).getList());
    qm::bench::check(rows.ok(), "read the stored rows");
    return rows->size();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Declared before the databases and the page, so both folders outlive them and are removed
    // last.
    QTemporaryDir home;
    QTemporaryDir files;
    const QStringList paths = makeFiles(files);
    std::printf("outbox: %d pending files (a tenth of them pictures)\n", kEntries);

    QElapsedTimer timer;
    {
        // This scope destroys the first database and notifier before the same folder is opened
        // again, so the restore below starts from a notifier that has nothing in memory.
        qm::AppDatabase database(qm::AppDatabase::Options{.folder = home.path()});
        qm::SelectedSendingFilesNotifier added(database, home.path());
        timer.start();
        qm::bench::check(qm::bench::wait(added.addFilePaths(paths)).ok(), "store the files");
        report("store: added to the list and written to the table", millisecondsOf(timer));
    }

    qm::AppDatabase database(qm::AppDatabase::Options{.folder = home.path()});
    qm::SelectedSendingFilesNotifier pending(database, home.path());
    timer.start();
    qm::bench::check(qm::bench::wait(pending.initDataFromLocal()).ok(), "restore the files");
    report("restore: read from the table, every file tested", millisecondsOf(timer));
    qm::bench::check(pending.state().size() == static_cast<std::size_t>(kEntries), "every entry restored");

    timer.start();
    qm::SelectedFilesPage page(pending, {});
    page.resize(500, 800);
    page.show();
    // Delivers the events that showing the page has queued; the repaint() after it draws at once
    // rather than leaving an update for later.
    QCoreApplication::processEvents();
    page.repaint();
    report("open: screen made, laid out and drawn", millisecondsOf(timer), " (target below 1000 ms)");
    qm::OutboxEntryList* list = page.entryList();
    qm::bench::check(list->model()->rowCount() == kEntries, "every entry listed");

    QScrollBar* bar = list->verticalScrollBar();
    std::vector<double> frames;
    QElapsedTimer frame;
    for (int step = 0; step <= 400; ++step) {
        frame.start();
        // Multiplying before dividing keeps the integer steps even and ends exactly at the
        // maximum. With 10,000 entries each step passes about 25 of them.
        bar->setValue(bar->maximum() * step / 400);
        list->viewport()->repaint();
        // Work that the scrolling queued runs inside the timed frame, so it counts towards that
        // frame.
        QCoreApplication::processEvents();
        frames.push_back(millisecondsOf(frame));
    }
    // Once sorted, the last element is the slowest frame and index 200 of the 401 is the median.
    std::sort(frames.begin(), frames.end());
    report("scroll: slowest frame of 401 across the list", frames.back(), " (target below 16 ms)");
    std::printf("        (median frame %.2f ms)\n", frames[frames.size() / 2]);

    // Delete on the current row, as the keyboard removes an entry, in the middle of the list.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(kEntries / 2, 0));
    bar->setValue(bar->maximum() / 2);
    // Settles the focus, selection and scroll changes before the clock starts, so they stay out of
    // the removal's figure.
    QCoreApplication::processEvents();
    timer.start();
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent() returns only after the key has been handled and does not take ownership, so the
    // event can live on the stack.
    QApplication::sendEvent(list, &remove);
    list->viewport()->repaint();
    report("remove one: row gone and the list drawn", millisecondsOf(timer));
    qm::bench::check(list->model()->rowCount() == kEntries - 1, "one entry removed");
    qm::bench::check(storedRows(database) == static_cast<std::size_t>(kEntries - 1), "one stored row removed");
    report("remove one: including the table's row", millisecondsOf(timer));

    // Removals one after another from the middle, the screen following each.
    const int kRemovals = qm::bench::sized(1000, 20);
    timer.start();
    // The index stays fixed while later entries move down into it, so a full run removes 1,000
    // neighbours starting at 2,500. It stays in range: 8,999 entries are left at the end, or 179
    // with index 50 in a quick run.
    for (int i = 0; i < kRemovals; ++i) pending.removeAt(kEntries / 4);
    list->viewport()->repaint();
    // The single repaint after the loop is shared out over the removals: 2,500 ms in total would
    // print as 2.5 ms.
    report("remove 1,000 one by one: each, the rows following", millisecondsOf(timer) / kRemovals);
    qm::bench::check(list->model()->rowCount() == kEntries - 1 - kRemovals, "the entries removed");
    qm::bench::check(storedRows(database) == static_cast<std::size_t>(kEntries - 1 - kRemovals), "their stored rows removed");
    report("remove 1,000 one by one: each, including the table's row", millisecondsOf(timer) / kRemovals);

    timer.start();
    page.clearAllButton()->click();
    page.repaint();
    report("clear all: rows gone and the screen drawn", millisecondsOf(timer), " (target below 1000 ms)");
    qm::bench::check(list->model()->rowCount() == 0, "every entry cleared");
    // The table's work is queued behind the clearing: this read ends after it.
    qm::bench::check(storedRows(database) == 0, "every stored row cleared");
    report("clear all: including the table's rows", millisecondsOf(timer));
    return 0;
}

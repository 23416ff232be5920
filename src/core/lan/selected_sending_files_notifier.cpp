/*
 * Keeps the list of entries waiting to be sent as the notifier's state, and the paths among them
 * as rows in the database. The list changes at once, while the returned future tells how the
 * database write went; a failed write does not undo the change in the list. Entries read from a
 * folder pass through `putInFront`, while a message is written to a file and inserted directly.
 * After a transfer, `delivered` removes an entry and `notDelivered` marks it, which keeps it out
 * of `readyToSend` until `sendAgain` clears the marks.
 */
#include "core/lan/selected_sending_files_notifier.h"

#include "core/foundation/logger.h"
#include "core/lan/folder_listing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <iterator>

namespace qm {
namespace {

const Logger selectedSendingFilesNotifierLog(QStringLiteral("SelectedSendingFiles"));

// Drops the number of rows, so a deletion that found none still counts as success.
Status daoStatusOf(const Result<int>& result) { return result ? Status() : Status(result.error()); }

}  // namespace

SelectedSendingFilesNotifier::SelectedSendingFilesNotifier(AppDatabase& database, QString textFolder, QObject* parent)
    : Notifier(std::vector<CrossFile>{}, parent), dao_(database), textFolder_(std::move(textFolder)) {}

Future<Status> SelectedSendingFilesNotifier::failed(const Error& error) { return ready(Status(error)); }

Future<Status> SelectedSendingFilesNotifier::addFilePaths(const QStringList& paths, bool saveToLocal) {
    return addFiles<QString>(std::vector<QString>(paths.begin(), paths.end()), convertFilePath, saveToLocal);
}

// The list is changed in place throughout: it may hold many thousands of entries, and a change
// moves entries but never copies the list.
Future<Status> SelectedSendingFilesNotifier::putInFront(std::vector<CrossFile> added, bool saveToLocal) {
    // Has to come first: the loop below moves the entries out of `added`, and the rows are made
    // from their names and paths.
    Future<Status> saved = saveToLocal ? batchSaveToLocal(added) : ready(Status());
    // A path stands for one entry: a re-added file moves to the front. Entries without a path
    // (never two of the same thing) are all kept.
    QSet<QString> paths;
    std::vector<CrossFile> front;
    front.reserve(added.size());
    for (CrossFile& entry : added) {
        if (entry.path) {
            // Within one addition the first entry of a path wins. Adding b, c, b to the list a, b
            // gives b, c, a: the second b is skipped here, and the old one is erased below.
            if (paths.contains(*entry.path)) continue;
            paths.insert(*entry.path);
        }
        front.push_back(std::move(entry));
    }
    edit([&](std::vector<CrossFile>& list) {
        // Nothing was added, so the list is reported as unchanged.
        if (front.empty()) return false;
        if (!paths.isEmpty())
            std::erase_if(list, [&paths](const CrossFile& entry) { return entry.path && paths.contains(*entry.path); });
        list.insert(list.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
        return true;
    });
    return saved;
}

Future<Status> SelectedSendingFilesNotifier::batchSaveToLocal(const std::vector<CrossFile>& entries) const {
    std::vector<SelectFileTbCompanion> rows;
    for (const CrossFile& entry : entries) {
        // A row is keyed by its path, so an entry without one lives in memory only and is not
        // there after a restart.
        if (entry.path) rows.push_back({.fileName = entry.name, .filePath = *entry.path});
    }
    return dao_.batchAddRecords(rows);
}

Future<Status> SelectedSendingFilesNotifier::deleteRowsOf(const QString& path) {
    auto [future, promise] = Future<Status>::make();
    dao_.deleteByFilePath(path).then(this, [promise = promise](Result<int> deleted) { promise.set(daoStatusOf(deleted)); });
    return future;
}

Future<Result<int>> SelectedSendingFilesNotifier::addDirectory(const QString& folder) {
    selectedSendingFilesNotifierLog.info(QStringLiteral("Reading files in ") + folder);
    auto [listed, listedPromise] = Future<Result<std::vector<CrossFile>>>::make();
    // Reading a large folder may take long, so it runs on a pool thread. The task captures the
    // folder and the promise but not the notifier, whose list is changed in the continuation
    // below.
    QThreadPool::globalInstance()->start([folder, listedPromise = listedPromise] {
        listedPromise.set(readFolderEntries(folder, [](const CrossFile& entry) {
            selectedSendingFilesNotifierLog.info(QStringLiteral("Add file ") + entry.name);
        }));
    });

    auto [future, promise] = Future<Result<int>>::make();
    listed.then(this, [this, promise = promise](Result<std::vector<CrossFile>> entries) {
        if (!entries) return promise.set(entries.error());
        // Taken before the entries are moved away. It counts what the folder gave, including files
        // that were already in the list.
        const int count = static_cast<int>(entries->size());
        putInFront(std::move(entries).value(), true).then(this, [promise, count](Status stored) {
            promise.set(stored ? Result<int>(count) : Result<int>(stored.error()));
        });
    });
    return future;
}

Future<Status> SelectedSendingFilesNotifier::addMessage(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".txt");
    const QString path = QDir(textFolder_).filePath(name);
    QFile file(path);
    // The order matters: `open` does not create a missing folder, and `write` may only fill a
    // buffer, so a full disk can show first at `flush`. A failure returns before the list or the
    // database is touched.
    if (!QDir().mkpath(textFolder_) || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        return failed(Error{QStringLiteral("cannot write the text to %1: %2").arg(path, file.errorString())});
    }
    file.close();

    CrossFile entry;
    entry.name = name;
    entry.fileType = FileType::text;
    // The length in UTF-8 bytes, not in characters: "é" counts as 2.
    entry.size = bytes.size();
    entry.path = path;
    entry.lastModifiedMilli = QDateTime::currentMSecsSinceEpoch();
    entry.bytes = bytes;
    // Moves the entry away; the row below is made from the separate `name` and `path`.
    edit([&entry](std::vector<CrossFile>& list) {
        list.insert(list.begin(), std::move(entry));
        return true;
    });

    auto [future, promise] = Future<Status>::make();
    dao_.addRecord({.fileName = name, .filePath = path}).then(this, [promise = promise](Result<qint64> stored) {
        promise.set(stored ? Status() : Status(stored.error()));
    });
    return future;
}

// Takes the file by value, so the path is still there for the database after the matching entry
// has been erased from the list.
Future<Status> SelectedSendingFilesNotifier::removeFile(CrossFile file) {
    edit([&file](std::vector<CrossFile>& list) {
        return std::erase_if(list, [&file](const CrossFile& entry) { return entry.path == file.path; }) > 0;
    });
    // Without a path there is no row to delete.
    if (!file.path) return ready(Status());
    return deleteRowsOf(*file.path);
}

Future<Status> SelectedSendingFilesNotifier::removeAt(int index) {
    // The list may have changed since the caller took the index, so it is checked against the
    // present size.
    if (index < 0 || index >= static_cast<int>(state().size()))
        return failed(Error{QStringLiteral("no pending entry at position %1").arg(index)});
    const CrossFile entry = state().at(static_cast<size_t>(index));
    // `removeFile` matches by path, and entries without one all compare equal there. Such an entry
    // is therefore erased by its position, which leaves the others in place.
    if (entry.path) return removeFile(entry);
    edit([index](std::vector<CrossFile>& list) {
        list.erase(list.begin() + index);
        return true;
    });
    return ready(Status());
}

Future<Status> SelectedSendingFilesNotifier::reset() {
    edit([](std::vector<CrossFile>& list) {
        if (list.empty()) return false;
        list.clear();
        return true;
    });
    // Clears the table even when the list was empty: rows whose files had gone are skipped on
    // loading but stay in the database.
    auto [future, promise] = Future<Status>::make();
    dao_.clear().then(this, [promise = promise](Result<int> cleared) { promise.set(daoStatusOf(cleared)); });
    return future;
}

std::vector<CrossFile> SelectedSendingFilesNotifier::readyToSend() const {
    std::vector<CrossFile> ready;
    // Copies the entries in list order, so later changes to the list do not affect a transfer that
    // uses the result.
    std::copy_if(state().begin(), state().end(), std::back_inserter(ready),
                 [](const CrossFile& entry) { return !entry.notSent; });
    return ready;
}

Future<Status> SelectedSendingFilesNotifier::delivered(const QString& path) {
    // Only the path is set, since `removeFile` looks at nothing else to find the entry and its
    // row.
    CrossFile sent;
    sent.path = path;
    return removeFile(std::move(sent));
}

void SelectedSendingFilesNotifier::notDelivered(const QString& path, SendOutcome why) {
    edit([&](std::vector<CrossFile>& list) {
        bool marked = false;
        for (CrossFile& entry : list) {
            // An entry without a path is never equal to `path`. One that already bears the same
            // outcome is passed over, so repeating a report does not count as a change.
            if (entry.path != path || entry.notSent == why) continue;
            entry.notSent = why;
            marked = true;
        }
        return marked;
    });
}

void SelectedSendingFilesNotifier::sendAgain() {
    edit([](std::vector<CrossFile>& list) {
        bool cleared = false;
        for (CrossFile& entry : list) {
            // Has to be read before the reset on the next line; the list counts as changed only if
            // some entry bore a mark.
            cleared = cleared || entry.notSent.has_value();
            entry.notSent.reset();
        }
        return cleared;
    });
}

Future<Status> SelectedSendingFilesNotifier::initDataFromLocal() {
    auto [future, promise] = Future<Status>::make();
    dao_.getList().then(this, [this, promise = promise](Result<std::vector<SelectFileTbData>> rows) {
        if (!rows) return promise.set(rows.error());
        std::vector<QFileInfo> kept;
        for (const SelectFileTbData& row : *rows) {
            const QFileInfo file(row.filePath);
            // Files deleted or moved since the last run are left out, as are paths that now name a
            // folder.
            if (file.isFile()) kept.push_back(file);
        }
        // Passes false for saving: these files come from the database, and saving them again would
        // add their rows a second time.
        addFiles<QFileInfo>(kept, convertFile, false).then(this, [promise](Status added) { promise.set(added); });
    });
    return future;
}

}  // namespace qm

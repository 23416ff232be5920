#pragma once

#include "core/db/select_file_dao.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/cross_file.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qm {

class AppDatabase;

// The pending-send list: files, folders' files and typed texts waiting for a target, newest
// first. Every entry with a path is also a row of the pending-send table, from which
// `initDataFromLocal` rebuilds the list after a restart. Application thread only; each operation
// completes after its table work, and a failing one leaves the list and the table as they were.
class SelectedSendingFilesNotifier : public Notifier<std::vector<CrossFile>> {
public:
    // Typed texts are written as files into `textFolder` (the application support folder).
    SelectedSendingFilesNotifier(AppDatabase& database, QString textFolder, QObject* parent = nullptr);

    template <typename Item>
    using Conversion = std::function<Result<CrossFile>(const Item&)>;

    // Converts the items in order and puts them in front of the list; with `saveToLocal`, one
    // row per converted entry that has a path.
    template <typename Item>
    Future<Status> addFiles(const std::vector<Item>& items, const Conversion<Item>& convert, bool saveToLocal = true) {
        std::vector<CrossFile> added;
        added.reserve(items.size());
        for (const Item& item : items) {
            Result<CrossFile> entry = convert(item);
            if (!entry) return failed(entry.error());
            added.push_back(std::move(entry).value());
        }
        return putInFront(std::move(added), saveToLocal);
    }
    Future<Status> addFilePaths(const QStringList& paths, bool saveToLocal = true);

    // Every file in the folder's tree, named "<folder name>/<relative path>"; gives their number.
    Future<Result<int>> addDirectory(const QString& folder);
    // A typed text, written to a file "<uuid>.txt" and kept with its bytes.
    Future<Status> addMessage(const QString& text);
    // Removes every entry with the entry's path, and their rows.
    Future<Status> removeFile(CrossFile file);  // by value: callers pass entries of the list
    // Removes the entry at `index`; one with a path goes with every entry and row of that path.
    Future<Status> removeAt(int index);
    Future<Status> reset();

    // What the next send takes: every entry but those a send did not deliver.
    std::vector<CrossFile> readyToSend() const;
    // A send delivered the file at `path`: it leaves the list and the table at once.
    Future<Status> delivered(const QString& path);
    // A send did not deliver the file at `path`: it stays, marked with why, and waits for the
    // user to send it again.
    void notDelivered(const QString& path, SendOutcome why);
    // The user chose to send the entries a send did not deliver with the next send.
    void sendAgain();
    // Rebuilds the list from the table, newest row first; rows whose file is gone are skipped
    // (and kept in the table).
    Future<Status> initDataFromLocal();

private:
    static Future<Status> failed(const Error& error);
    Future<Status> putInFront(std::vector<CrossFile> added, bool saveToLocal);
    Future<Status> batchSaveToLocal(const std::vector<CrossFile>& entries) const;
    Future<Status> deleteRowsOf(const QString& path);

    SelectFileDao dao_;
    QString textFolder_;
};

}  // namespace qm

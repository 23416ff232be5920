/*
 * Gives the file manager tests a list of files that they control. The fixture hands a fake store
 * to a real notifier and keeps a plain pointer to the fake, so a test can look at reads and
 * deletions after the ownership has moved. Entries point at real files in a temporary folder, and
 * setEntries puts them into the notifier's state without going through the store. Screens and
 * handlers work on that notifier and show their toasts in window_, where toast() finds them.
 */
#pragma once

#include "core/filemanager/file_manager_notifier.h"
#include "core/i18n/translations.h"
#include "core/lan/pending_send_list.h"
#include "support/event_loop.h"
#include "ui/filemanager/file_manager_tab.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qm::test {

// A store that answers at once with what the test put in it and records what was deleted.
class FakeFileManagerStore : public FileManagerStore {
public:
    Future<Result<FileManagerRows>> readAll() override {
        ++reads;
        // The promise is fulfilled before the future is returned, so the caller receives an answer
        // that is already there.
        auto [future, promise] = Future<Result<FileManagerRows>>::make();
        promise.set(rows);
        return future;
    }
    Future<Status> deleteGone(const GoneFileRows&) override { return done(); }
    Future<Status> deleteRecord(const FileManagerEntry& entry) override {
        // The deletion is only noted. rows stays as the test left it, so a later readAll answers
        // with the same rows as before.
        deleted.push_back(entry);
        return done();
    }

    FileManagerRows rows;
    std::vector<FileManagerEntry> deleted;
    int reads = 0;

private:
    static Future<Status> done() {
        auto [future, promise] = Future<Status>::make();
        promise.set(Status());
        return future;
    }
};

class RecordingSendList : public PendingSendList {
public:
    void addFiles(const QStringList& paths) override { added << paths; }
    void addDirectory(const QString&) override {}
    void addMessage(const QString&) override {}

    QStringList added;
};

// Entries of real files in a temporary folder, a notifier over a fake store and a window for
// the screen's toasts.
class FileManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto store = std::make_unique<FakeFileManagerStore>();
        // The pointer has to be taken before the move; after it the notifier owns the store, and
        // store_ is valid as long as files_ lives.
        store_ = store.get();
        files_ = std::make_unique<FileManagerProviderNotifier>(std::move(store));
        window_.resize(400, 500);
    }

    // Opening for writing creates the file or empties an existing one, so asking for the same name
    // again wipes its content.
    QString file(const QString& name) {
        const QString path = dir_.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        return path;
    }

    // size is what the entry claims; the file on disk is empty. A larger secondsAgo makes an older
    // entry.
    FileManagerEntry entry(const QString& name, FileType type = FileType::other, int64_t size = 10,
                           FileManagerEntrySource source = FileManagerEntrySource::localNetwork, int secondsAgo = 0) {
        return {name, file(name), type, size, QDateTime::currentDateTime().addSecs(-secondsAgo), source,
                MessageEntityTbData{.fileName = name}};
    }

    void setEntries(std::vector<FileManagerEntry> entries) {
        FileManagerState state;
        // The sum is taken before the vector is moved away.
        for (const FileManagerEntry& e : entries) state.totalSize += e.size;
        state.entries = std::move(entries);
        files_->setState(std::move(state));
    }

    QString toast() const {
        const auto* label = window_.findChild<QLabel*>(QStringLiteral("toast"));
        return label ? label->text() : QString();
    }

    QTemporaryDir dir_;
    FakeFileManagerStore* store_ = nullptr;
    std::unique_ptr<FileManagerProviderNotifier> files_;
    // Declared last and so destroyed first: its child widgets go before the notifier they use, and
    // the temporary folder goes after both.
    QWidget window_;
};

}  // namespace qm::test

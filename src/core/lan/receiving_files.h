#pragma once

#include "core/foundation/index_iterator.h"
#include "core/foundation/result.h"
#include "core/foundation/shared_block_list.h"
#include "core/lan/file_dto.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

enum class FileStatus { queue, skipped, sending, failed, finished };

QString toString(FileStatus status);  // "FileStatus.<name>"

struct ReceivingFile {
    FileDto file;
    FileStatus status = FileStatus::queue;
    std::optional<QString> token;
    std::optional<QString> desiredName;
    std::optional<QString> path;
    bool savedToGallery = false;
    std::optional<Error> error;  // why it failed

    bool operator==(const ReceivingFile&) const = default;
    QString toString() const;  // the token masked
};

// The files of a receive session by id, in the order of the offer: a value whose copies share
// their storage. A copy costs a pointer, and changing one file copies only the small block that
// holds it and a few short tables while another copy still holds them, so a session of 100,000
// files is not copied whole at every upload.
class ReceivingFiles {
public:
    using Entry = std::pair<QString, ReceivingFile>;

    ReceivingFiles() = default;
    explicit ReceivingFiles(std::vector<Entry> entries);

    // Makes the table of an offer one file at a time, as its body is read: no list of all of
    // them is ever held beside the table.
    class Builder {
    public:
        // The file at `position`: the next one, or one put before, which it replaces.
        void put(std::size_t position, QString id, FileDto file);
        void clear() { entries_ = {}; }
        ReceivingFiles take() &&;

    private:
        SharedBlockList<Entry> entries_;
    };

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& front() const { return entries_[0]; }
    const ReceivingFile* find(const QString& id) const;

    // Changes the file of that id here, leaving other copies as they were; whether it changed
    // (not when the id is unknown).
    bool change(const QString& id, const std::function<void(ReceivingFile&)>& change);
    // A copy with every file changed.
    ReceivingFiles withEach(const std::function<void(const QString& id, ReceivingFile&)>& change) const;

    // Files that are finished, skipped or failed, those that failed, and those whose upload has
    // not begun.
    std::size_t doneCount() const { return done_; }
    std::size_t failedCount() const { return failed_; }
    std::size_t queuedCount() const { return queued_; }

    bool operator==(const ReceivingFiles& other) const;
    // The positions whose file differs from `before`'s, ascending (every position when the lengths
    // differ); costs little when the two share most of their storage.
    std::vector<std::size_t> changedSince(const ReceivingFiles& before) const;

    using const_iterator = IndexIterator<ReceivingFiles, Entry>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    const Entry& operator[](std::size_t index) const { return entries_[index]; }

private:
    explicit ReceivingFiles(SharedBlockList<Entry> entries);
    void count(const ReceivingFile& file, int sign);

    SharedBlockList<Entry> entries_;
    std::shared_ptr<const QHash<QString, std::size_t>> index_;  // id to the first position with it
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    std::size_t queued_ = 0;
};

}  // namespace qm

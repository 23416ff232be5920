/*
 * Keeps the files of a session in a block-shared list, with a hash from id to position and three
 * running counts beside it. The builder fills the list, and `take` hands it to the private
 * constructor, which makes the index and the counts in one pass. Later edits reach an entry's file
 * but not its id, so copies can go on sharing one index. The counts follow the statuses because
 * `change` and `withEach` recount what their callbacks touch; a new way to edit an entry must do
 * the same.
 */
#include "core/lan/receiving_files.h"

#include "core/lan/record_text.h"

#include <functional>

namespace qm {
namespace {

bool isDone(FileStatus status) {
    return status == FileStatus::finished || status == FileStatus::skipped || status == FileStatus::failed;
}

}  // namespace

QString toString(FileStatus status) {
    // Indexed by the enum's value, so the order must match `FileStatus`: `finished` is 4 and gives
    // "FileStatus.finished".
    static const char* const names[] = {"queue", "skipped", "sending", "failed", "finished"};
    return QStringLiteral("FileStatus.") + QString::fromLatin1(names[static_cast<int>(status)]);
}

QString ReceivingFile::toString() const {
    using namespace record_text;
    // One `arg` call with all the texts fills the places in a single pass, so a file name that
    // holds "%2" is not filled in again.
    return QStringLiteral("ReceivingFile(file: %1, status: %2, token: %3, desiredName: %4, path: %5, savedToGallery: %6, error: %7)")
        .arg(file.toString(), qm::toString(status), token ? QStringLiteral("***") : QStringLiteral("null"),
             optionalText(desiredName), optionalText(path), savedToGallery ? QStringLiteral("true") : QStringLiteral("false"),
             optionalError(error));
}

ReceivingFiles::ReceivingFiles(std::vector<Entry> entries) : ReceivingFiles(SharedBlockList<Entry>(std::move(entries))) {}

ReceivingFiles::ReceivingFiles(SharedBlockList<Entry> entries) : entries_(std::move(entries)) {
    auto index = std::make_shared<QHash<QString, std::size_t>>();
    index->reserve(static_cast<qsizetype>(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // With a repeated id the first position wins, where a plain insert would overwrite it. The
        // later entry stays in the list and in the counts, but `find` and `change` do not reach
        // it.
        if (!index->contains(entry.first)) index->insert(entry.first, i);
        count(entry.second, 1);
    }
    index_ = std::move(index);
}

void ReceivingFiles::Builder::put(std::size_t position, QString id, FileDto file) {
    // Only the file is replaced: the entry keeps the id it was first put with.
    if (position < entries_.size()) return entries_.change(position, [&](Entry& entry) { entry.second.file = std::move(file); });
    ReceivingFile receiving;
    receiving.file = std::move(file);
    entries_.push_back(Entry(std::move(id), std::move(receiving)));
}

ReceivingFiles ReceivingFiles::Builder::take() && { return ReceivingFiles(std::move(entries_)); }

const ReceivingFile* ReceivingFiles::find(const QString& id) const {
    // A default-constructed table has no index, only an empty list.
    if (!index_) return nullptr;
    const auto it = index_->constFind(id);
    return it == index_->constEnd() ? nullptr : &(*this)[*it].second;
}

bool ReceivingFiles::change(const QString& id, const std::function<void(ReceivingFile&)>& change) {
    if (!index_) return false;
    const auto it = index_->constFind(id);
    if (it == index_->constEnd()) return false;
    bool changed = false;
    entries_.change(*it, [&](Entry& entry) {
        // The callback may alter any field, so the old value is kept for the comparison and the
        // counts. A file going from queue to finished takes one from `queued_` and adds one to
        // `done_`.
        const ReceivingFile before = entry.second;
        change(entry.second);
        changed = !(entry.second == before);
        count(before, -1);
        count(entry.second, 1);
    });
    return changed;
}

ReceivingFiles ReceivingFiles::withEach(const std::function<void(const QString& id, ReceivingFile&)>& change) const {
    ReceivingFiles copy = *this;
    // Every entry is counted afresh below, so the copied counts must start from zero.
    copy.done_ = copy.failed_ = copy.queued_ = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        copy.entries_.change(i, [&](Entry& entry) {
            change(entry.first, entry.second);
            copy.count(entry.second, 1);
        });
    }
    return copy;
}

void ReceivingFiles::count(const ReceivingFile& file, int sign) {
    // A sign of -1 becomes the largest `size_t`, and unsigned addition wraps: 5 plus that value is
    // 4.
    if (isDone(file.status)) done_ += static_cast<std::size_t>(sign);
    if (file.status == FileStatus::failed) failed_ += static_cast<std::size_t>(sign);
    if (file.status == FileStatus::queue) queued_ += static_cast<std::size_t>(sign);
}

bool ReceivingFiles::operator==(const ReceivingFiles& other) const {
    // Differing counts prove the tables differ without a walk through the entries.
    if (done_ != other.done_ || failed_ != other.failed_ || queued_ != other.queued_) return false;
    return entries_.equals(other.entries_, std::equal_to<Entry>());
}

std::vector<std::size_t> ReceivingFiles::changedSince(const ReceivingFiles& before) const {
    return entries_.changedSince(before.entries_, std::equal_to<Entry>());
}

}  // namespace qm

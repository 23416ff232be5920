#include "core/lan/receiving_files.h"

#include "core/foundation/shared_blocks.h"
#include "core/lan/record_text.h"

#include <functional>

namespace qm {
namespace {

bool isDone(FileStatus status) {
    return status == FileStatus::finished || status == FileStatus::skipped || status == FileStatus::failed;
}

}  // namespace

QString toString(FileStatus status) {
    static const char* const names[] = {"queue", "skipped", "sending", "failed", "finished"};
    return QStringLiteral("FileStatus.") + QString::fromLatin1(names[static_cast<int>(status)]);
}

QString ReceivingFile::toString() const {
    using record_text::optionalText;
    return QStringLiteral("ReceivingFile(file: %1, status: %2, token: %3, desiredName: %4, path: %5, savedToGallery: %6, errorMessage: %7)")
        .arg(file.toString(), qm::toString(status), token ? QStringLiteral("***") : QStringLiteral("null"),
             optionalText(desiredName), optionalText(path), savedToGallery ? QStringLiteral("true") : QStringLiteral("false"),
             optionalText(errorMessage));
}

ReceivingFiles::ReceivingFiles(const std::vector<Entry>& entries) : size_(entries.size()) {
    auto index = std::make_shared<QHash<QString, std::size_t>>();
    index->reserve(static_cast<qsizetype>(entries.size()));
    auto blocks = std::make_shared<Blocks>();
    for (std::size_t start = 0; start < entries.size(); start += kBlockSize) {
        const std::size_t end = std::min(entries.size(), start + kBlockSize);
        blocks->push_back(std::make_shared<const Block>(entries.begin() + static_cast<std::ptrdiff_t>(start),
                                                        entries.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    blocks_ = std::move(blocks);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!index->contains(entries[i].first)) index->insert(entries[i].first, i);
        count(entries[i].second, 1);
    }
    index_ = std::move(index);
}

const ReceivingFile* ReceivingFiles::find(const QString& id) const {
    if (!index_) return nullptr;
    const auto it = index_->constFind(id);
    return it == index_->constEnd() ? nullptr : &(*this)[*it].second;
}

ReceivingFiles ReceivingFiles::with(const QString& id, const std::function<void(ReceivingFile&)>& change) const {
    if (!index_) return *this;
    const auto it = index_->constFind(id);
    if (it == index_->constEnd()) return *this;
    ReceivingFiles copy = *this;
    const std::size_t blockIndex = *it / kBlockSize;
    auto block = std::make_shared<Block>(*(*blocks_)[blockIndex]);
    ReceivingFile& file = (*block)[*it % kBlockSize].second;
    copy.count(file, -1);
    change(file);
    copy.count(file, 1);
    auto blocks = std::make_shared<Blocks>(*blocks_);
    (*blocks)[blockIndex] = std::move(block);
    copy.blocks_ = std::move(blocks);
    return copy;
}

ReceivingFiles ReceivingFiles::withEach(const std::function<void(const QString& id, ReceivingFile&)>& change) const {
    ReceivingFiles copy = *this;
    if (!blocks_) return copy;
    copy.done_ = copy.failed_ = 0;
    auto blocks = std::make_shared<Blocks>();
    blocks->reserve(blocks_->size());
    for (const auto& shared : *blocks_) {
        auto block = std::make_shared<Block>(*shared);
        for (auto& [id, file] : *block) {
            change(id, file);
            copy.count(file, 1);
        }
        blocks->push_back(std::move(block));
    }
    copy.blocks_ = std::move(blocks);
    return copy;
}

void ReceivingFiles::count(const ReceivingFile& file, int sign) {
    if (isDone(file.status)) done_ += static_cast<std::size_t>(sign);
    if (file.status == FileStatus::failed) failed_ += static_cast<std::size_t>(sign);
}

bool ReceivingFiles::operator==(const ReceivingFiles& other) const {
    if (size_ != other.size_ || done_ != other.done_ || failed_ != other.failed_) return false;
    if (blocks_ == other.blocks_ || size_ == 0) return true;
    for (std::size_t b = 0; b < blocks_->size(); ++b)
        if ((*blocks_)[b] != (*other.blocks_)[b] && *(*blocks_)[b] != *(*other.blocks_)[b]) return false;
    return true;
}

std::vector<std::size_t> ReceivingFiles::changedSince(const ReceivingFiles& before) const {
    if (blocks_ == before.blocks_) return {};  // also both empty
    static const Blocks none;
    return changedPositions(blocks_ ? *blocks_ : none, size_, before.blocks_ ? *before.blocks_ : none, before.size_,
                            kBlockSize, std::equal_to<Entry>());
}

}  // namespace qm

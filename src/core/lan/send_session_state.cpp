#include "core/lan/send_session_state.h"

#include "core/foundation/shared_blocks.h"
#include "core/lan/record_text.h"

#include <QStringList>

#include <stdexcept>

namespace qm {

void SendCancelHandle::attach(HttpCall call) {
    call_ = std::move(call);
    if (cancelled_) call_.cancel();
}

void SendCancelHandle::cancel() {
    cancelled_ = true;
    call_.cancel();
}

QString SendingFile::toString() const {
    using namespace record_text;
    return QStringLiteral("SendingFile(file: %1, status: %2, token: %3, asset: %4, path: %5, bytes: %6, errorMessage: %7)")
        .arg(file.toString(), qm::toString(status), masked(token), optionalText(asset), optionalText(path),
             optionalLength(bytes), optionalText(errorMessage));
}

QString SendSessionState::toString() const {
    using namespace record_text;
    QStringList fileTexts;
    for (const auto& [id, file] : files) fileTexts << id + QStringLiteral(": ") + file->toString();
    return QStringLiteral("SendSessionState(sessionId: %1, remoteSessionId: %2, background: %3, status: %4, target: %5, "
                          "files: {%6}, startTime: %7, endTime: %8, errorMessage: %9)")
        .arg(sessionId, masked(remoteSessionId), background ? QStringLiteral("true") : QStringLiteral("false"),
             qm::toString(status), target.toString(), fileTexts.join(QStringLiteral(", ")), optionalNumber(startTime),
             optionalNumber(endTime), optionalText(errorMessage));
}

const SendingFileList::value_type& SendingFileList::at(std::size_t index) const {
    if (index >= size_) throw std::out_of_range("SendingFileList::at");
    return (*this)[index];
}

void SendingFileList::emplace_back(QString id, std::shared_ptr<const SendingFile> file) {
    if (size_ % kBlockSize == 0) {
        blocks_.push_back(std::make_shared<const Block>());
    }
    // The last block may be shared with a copy of this list: it is copied, never changed.
    auto last = std::make_shared<Block>(*blocks_.back());
    last->emplace_back(std::move(id), std::move(file));
    blocks_.back() = std::move(last);
    ++size_;
}

void SendingFileList::replace(std::size_t index, std::shared_ptr<const SendingFile> file) {
    if (index >= size_) throw std::out_of_range("SendingFileList::replace");
    auto& shared = blocks_[index / kBlockSize];
    auto block = std::make_shared<Block>(*shared);
    (*block)[index % kBlockSize].second = std::move(file);
    shared = std::move(block);
}

bool SendingFileList::operator==(const SendingFileList& other) const {
    if (size_ != other.size_) return false;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        if (blocks_[b] == other.blocks_[b]) continue;
        const Block& mine = *blocks_[b];
        const Block& theirs = *other.blocks_[b];
        for (std::size_t i = 0; i < mine.size(); ++i) {
            const auto& [id, file] = mine[i];
            const auto& [otherId, otherFile] = theirs[i];
            if (id != otherId || (file != otherFile && *file != *otherFile)) return false;
        }
    }
    return true;
}

std::vector<std::size_t> SendingFileList::changedSince(const SendingFileList& before) const {
    return changedPositions(blocks_, size_, before.blocks_, before.size_, kBlockSize,
                            [](const value_type& now, const value_type& then) {
                                return now.first == then.first && (now.second == then.second || *now.second == *then.second);
                            });
}

bool SendSessionState::operator==(const SendSessionState& other) const {
    return sessionId == other.sessionId && remoteSessionId == other.remoteSessionId &&
           background == other.background && status == other.status && target == other.target &&
           startTime == other.startTime && endTime == other.endTime && cancelToken == other.cancelToken &&
           errorMessage == other.errorMessage && files == other.files;
}

const SendingFile* SendSessionState::file(const QString& fileId) const {
    for (const auto& [id, entry] : files)
        if (id == fileId) return entry.get();
    return nullptr;
}

}  // namespace qm

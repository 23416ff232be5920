#include "core/db/history_row_writer.h"

#include "core/db/message_db.h"

#include <memory>

namespace qm {
namespace {

void answerEach(const std::vector<HistoryRowWriter::Done>& dones, const Result<std::vector<Status>>& outcomes) {
    for (std::size_t i = 0; i < dones.size(); ++i) {
        if (!dones[i]) continue;
        if (outcomes) dones[i](outcomes->at(i));
        else dones[i](outcomes.error());
    }
}

}  // namespace

void HistoryRowWriter::save(MessageEntityTbCompanion row, Done done) {
    waitingRows_.push_back(std::move(row));
    waitingDones_.push_back(std::move(done));
    if (!writing_) writeWaiting();
}

void HistoryRowWriter::writeWaiting() {
    if (waitingRows_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    auto dones = std::make_shared<const std::vector<Done>>(std::move(waitingDones_));
    waitingDones_.clear();
    std::vector<MessageEntityTbCompanion> rows = std::move(waitingRows_);
    waitingRows_.clear();
    MessageDB::saveRows(dao_, std::move(rows)).then(context_, [this, dones](Result<std::vector<Status>> outcomes) {
        answerEach(*dones, outcomes);
        writeWaiting();
    });
}

}  // namespace qm

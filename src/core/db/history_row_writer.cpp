#include "core/db/history_row_writer.h"

#include "core/db/message_db.h"

#include <memory>

namespace qm {
namespace {

void answerEach(const std::vector<Promise<Status>>& promises, const Result<std::vector<Status>>& outcomes) {
    for (std::size_t i = 0; i < promises.size(); ++i) {
        if (outcomes) promises[i].set(outcomes->at(i));
        else promises[i].set(outcomes.error());
    }
}

}  // namespace

Future<Status> HistoryRowWriter::save(MessageEntityTbCompanion row) {
    auto [future, promise] = Future<Status>::make();
    waitingRows_.push_back(std::move(row));
    waitingPromises_.push_back(promise);
    if (!writing_) writeWaiting();
    return future;
}

void HistoryRowWriter::writeWaiting() {
    if (waitingRows_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    auto promises = std::make_shared<const std::vector<Promise<Status>>>(std::move(waitingPromises_));
    waitingPromises_.clear();
    std::vector<MessageEntityTbCompanion> rows = std::move(waitingRows_);
    waitingRows_.clear();
    MessageDB::saveRows(dao_, std::move(rows)).then(context_, [this, promises](Result<std::vector<Status>> outcomes) {
        answerEach(*promises, outcomes);
        writeWaiting();
    });
}

}  // namespace qm

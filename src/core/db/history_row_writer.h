#pragma once

#include "core/db/message_entity_dao.h"
#include "core/foundation/result.h"

#include <QObject>

#include <functional>
#include <vector>

namespace qm {

// Writes rows of the LAN history table in batches: the rows handed over while a batch is being
// written wait for it and then go together in one transaction, so a session of many small files
// costs a few commits instead of one per file. Each row still answers on its own; a batch that
// fails as a whole fails every row of it with its error. Application thread only.
class HistoryRowWriter {
public:
    using Done = std::function<void(Status)>;

    // `context` is where the batches' answers arrive; nothing more is written once it is gone.
    HistoryRowWriter(MessageEntityDao dao, QObject* context) : dao_(dao), context_(context) {}

    // Saves the row, replacing any row with its id. `done` runs on the context's thread straight
    // from its batch's answer: an event of its own per row would cost more than the row.
    void save(MessageEntityTbCompanion row, Done done);

private:
    void writeWaiting();

    MessageEntityDao dao_;
    QObject* const context_;
    bool writing_ = false;
    std::vector<MessageEntityTbCompanion> waitingRows_;
    std::vector<Done> waitingDones_;
};

}  // namespace qm

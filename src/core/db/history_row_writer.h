#pragma once

#include "core/db/message_entity_dao.h"
#include "core/foundation/result.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

namespace qm {

// Writes rows of the LAN history table in batches, so a session of many small files costs a few
// commits instead of one per file (a commit of one row cost the database thread more than the
// row, and its answer another wake of the application thread). A row waits up to 20 ms for
// others before its batch goes, and while a batch is being written the rows handed over wait for
// it; 512 waiting rows go at once. Each row still answers on its own; a batch that fails as a
// whole fails every row of it with its error. Rows still waiting when the program exits are
// written by the exit path. Application thread only.
class HistoryRowWriter {
public:
    using Done = std::function<void(Status)>;

    static constexpr std::chrono::milliseconds kGathering{20};

    // `context` is where the batches' answers arrive; nothing more is written once it is gone.
    // `gathering` is how long a row waits for company.
    HistoryRowWriter(MessageEntityDao dao, QObject* context, std::chrono::milliseconds gathering = kGathering);
    ~HistoryRowWriter();
    HistoryRowWriter(const HistoryRowWriter&) = delete;
    HistoryRowWriter& operator=(const HistoryRowWriter&) = delete;

    // Saves the row, replacing any row with its id. `done` runs on the context's thread straight
    // from its batch's answer: an event of its own per row would cost more than the row.
    void save(MessageEntityTbCompanion row, Done done);

    // The exit path: hands every waiting row to the database thread now, even behind a batch
    // being written (whose answer the exiting program will not wait for).
    void writeWaitingNow();

    // How long a row waits for company from now on.
    void setGathering(std::chrono::milliseconds gathering) { gathering_.setInterval(gathering); }

private:
    void writeWhenDue();
    void writeWaiting();

    MessageEntityDao dao_;
    QObject* const context_;
    QTimer gathering_;  // runs while the first waiting row waits for company
    bool writing_ = false;
    std::vector<MessageEntityTbCompanion> waitingRows_;
    std::vector<Done> waitingDones_;
};

}  // namespace qm

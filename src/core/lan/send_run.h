#pragma once

#include "core/foundation/device.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "core/lan/msg_file_data.h"
#include "core/lan/send_session_state.h"
#include "core/net/request_sequence.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// One send session on its way, besides its record in the session list: the offer, then the
// accepted files one after another while the records of the tried ones are written, then its end.
struct SendRun {
    enum class Stage {
        offering,        // the offer is out; the peer's answer decides
        uploading,       // the accepted files go out one after another
        awaitingRecords, // every file was tried; the end waits for their records
        ended,           // `done` has its value
    };

    SendRun(QString sessionId, Device target, QByteArray offer, Promise<Status> done)
        : sessionId(std::move(sessionId)), target(std::move(target)), offer(std::move(offer)), done_(std::move(done)) {}

    void end(Status outcome) {
        stage = Stage::ended;
        done_.set(std::move(outcome));
    }

    const QString sessionId;
    const Device target;
    QByteArray offer;  // the offer's JSON text, let go once answered
    Stage stage = Stage::offering;
    std::optional<QString> remoteSessionId;  // the peer's id for the session, from its answer
    QString messageId;                       // of the cloud message that lists the sent files
    std::size_t nextFile = 0;                // position of the next file to try
    // The uploads handed to the client thread and not ended yet, which it starts each as the one
    // before ends: the session's position and the file as offered, from position `queuedFrom` in
    // the queue on. It hands over a chunk at a time, from the session's position `handOver` on.
    std::deque<std::pair<std::size_t, std::shared_ptr<const SendingFile>>> queued;
    std::size_t queuedFrom = 0;
    std::size_t handOver = 0;
    std::shared_ptr<const RequestSequence> uploads;
    QElapsedTimer sinceProgress;  // since the current file began or last showed its progress
    bool anyFileFailed = false;
    // History and cloud rows of tried files still being written: the next file goes out meanwhile.
    int recordsInFlight = 0;
    std::optional<Error> recordFailure;  // the first record that could not be written ends the session
    std::vector<MsgFileData> cloudFiles;  // the cloud rows written, for the message that lists them

private:
    Promise<Status> done_;
};

}  // namespace qm

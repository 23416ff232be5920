#pragma once

#include "core/foundation/local_clock.h"
#include "core/foundation/result.h"
#include "core/lan/receive_services.h"
#include "core/lan/receive_session.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qm {

struct CloudMsgData;
struct MsgFileData;

// What the receive side writes down: a history row for each saved file, and for a signed-in user
// a cloud message that lists a finished session's files. Application thread only.
class ReceiveRecords {
public:
    // `context` bounds the waits: nothing is written down after it is gone.
    ReceiveRecords(ReceiveServices& services, QObject* context) : services_(services), context_(context) {}

    // The history row of a saved file, under an id of this device's own (`recordId`); `done` gets
    // whether it was written, at once when saving to history is off.
    void recordFile(const ReceivingFile& file, const QString& path, const Device& sender, const QString& recordId,
                    std::function<void(Status)> done);
    // The cloud message of a finished session with a row per file, when the user is signed in.
    void recordSession(const ReceiveSessionState& session);

private:
    void saveCloudRows(std::shared_ptr<const std::vector<MsgFileData>> files, std::size_t index,
                       const CloudMsgData& message, qint64 userId);

    ReceiveServices& services_;
    QObject* const context_;
    LocalClock clock_;  // the time of each history row
};

}  // namespace qm

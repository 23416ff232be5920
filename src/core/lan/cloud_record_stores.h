#pragma once

#include "core/db/cloud_msg_data.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "core/lan/msg_file_data.h"

namespace qm {

// Where the LAN sessions and routes put what they received and sent for the signed-in user's
// conversations. The cloud layer implements both and lends them at wiring time.

// The cloud file rows: one per file of a finished LAN transfer.
class ImFileMsgProvider {
public:
    virtual ~ImFileMsgProvider() = default;
    // Inserts or replaces the row with the file id; failures are logged there, not passed on.
    virtual Future<Status> saveParcelnetFileMsg(const MsgFileData& file) = 0;
};

// The cloud message list and table.
class ImMsgProvider {
public:
    virtual ~ImMsgProvider() = default;
    // `status`: 0 sending, 1 delivered, -1 failed. Nothing goes to the backend.
    virtual Future<Status> saveMsg(qint64 userId, const CloudMsgData& message, bool first, int status) = 0;
};

}  // namespace qm

#pragma once

#include "core/foundation/result.h"
#include "core/net/security_context.h"

#include <QString>

#include <chrono>

namespace qm {

// What a second start needs to reach the first instance on this machine.
struct ShowRequest {
    qint64 port = 0;
    bool https = false;
    QString showToken;
    StoredSecurityContext identity;  // presented as the client certificate over HTTPS
};

// Connecting to the first instance may take this long; its answer, once connected, kShowAnswerWait.
inline constexpr std::chrono::milliseconds kShowConnectWait{100};
inline constexpr std::chrono::milliseconds kShowAnswerWait{1000};

// POST <scheme>://127.0.0.1:<port>/api/parcelnet/v2/show?token=<token>
QString showUrl(const ShowRequest& request);

// Asks a running instance to bring its window forward. Succeeds only when it answered with a
// success status; any other outcome is an error saying what happened. Blocks for at most
// kShowConnectWait + kShowAnswerWait.
Status askRunningInstanceToShow(const ShowRequest& request);

}  // namespace qm

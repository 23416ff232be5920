#pragma once

#include "core/foundation/device.h"
#include "core/net/dio_collection.h"
#include "core/net/http_client.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

// Tells `peer` at its cancel route that this side gave up the session `sessionId` (the peer's
// own id of it, when known). The address is chosen as for every route, probing the peer's
// addresses when it has several; the notice goes out on the discovery client. `done` (optional)
// gets the answer on the thread of `context`.
void sendCancelNotice(const DioCollection& clients, QObject* context, const Device& peer,
                      const std::optional<QString>& sessionId, HttpClient::Done done = {});

}  // namespace qm

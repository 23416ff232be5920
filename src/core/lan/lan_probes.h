#pragma once

#include "core/lan/api_route.h"
#include "core/foundation/device.h"
#include "core/net/dio_collection.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

// What the probes need: the LAN clients and the discovery log.
struct ProbeContext {
    const DioCollection* dio = nullptr;
    std::function<void(const QString&)> discoveryLog;
};

// POSTs to `url` without a body: true when the answer is a JSON object whose "is-connect" is
// true. `fast` uses the 500 ms probe client, else the discovery client. `done` runs on the
// thread of `receiver`.
void isUrlConnect(const ProbeContext& context, const QString& url, bool fast, QObject* receiver,
                  std::function<void(bool)> done);

// Probes the device at the address `target` chooses; false at once for an address of "" or "-".
void isConnect(const ProbeContext& context, const Device& device, bool fast, QObject* receiver,
               std::function<void(bool)> done);

// The address of `route` on `device`: with several addresses, the first of `addressesToProbe`
// that answers a fast probe, else its `ip`.
void target(const ProbeContext& context, ApiRoute route, const Device& device, const std::optional<UrlQuery>& query,
            QObject* receiver, std::function<void(QString)> done);

}  // namespace qm

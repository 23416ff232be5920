#pragma once

#include "core/lan/api_route.h"
#include "core/foundation/device.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

class HttpClient;

// Answers whether a complete is-connect address answered; calls `answered` exactly once.
using UrlProbe = std::function<void(const QString& url, std::function<void(bool)> answered)>;

// A peer chooses its address list; at most this many of its addresses are ever probed.
inline constexpr qsizetype kMaxProbedAddresses = 4;

// The addresses probed for a device with several: its `ip` first when the list holds it, then
// the others in their order, each address once, at most kMaxProbedAddresses of them.
QStringList addressesToProbe(const Device& device);

// POSTs to `url` without a body; true only for a 2xx answer that is a JSON object whose
// "is-connect" is true. The result arrives on the thread of `receiver`.
void probeIsConnect(const HttpClient& client, QObject* receiver, const QString& url, std::function<void(bool)> done);

// The address of `route` on `device`. A device with several addresses has them probed one after
// another (its `ip` first, then the others in their order) at the is-connect route with the same
// query; the first that answers is used, and `ip` when none does. `done` gets the address.
void target(ApiRoute route, const Device& device, const std::optional<UrlQuery>& query, const UrlProbe& probe,
            std::function<void(const QString&)> done);

}  // namespace qm

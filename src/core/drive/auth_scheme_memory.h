#pragma once

#include "core/net/client_request.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace qm {

// What the program learns of each drive's server across its short-lived clients, by drive uuid:
// the authentication scheme it settled on (the first one learned stays for the life of the
// process), and whether a request just reached it. Used only on the thread of its owner: the
// application thread's drive list has one, and the transfer worker, on a thread of its own, another.
class AuthSchemeMemory {
public:
    // Hears, by drive uuid, that a request succeeded (true) or could not reach the server (false).
    using ReachListener = std::function<void(const QString& driveId, bool reached)>;

    std::optional<HttpAuth::Scheme> schemeOf(const QString& driveId) const;
    void remember(const QString& driveId, HttpAuth::Scheme scheme);  // kept when one is known
    bool isBasicAuth(const QString& driveId) const;

    void setReachListener(ReachListener listener) { reachListener_ = std::move(listener); }
    void heard(const QString& driveId, bool reached) const;

private:
    std::map<QString, HttpAuth::Scheme> schemes_;
    ReachListener reachListener_;
};

}  // namespace qm

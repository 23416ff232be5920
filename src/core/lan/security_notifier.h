#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/net/security_context.h"

#include <functional>

namespace qm {

// This installation's TLS identity. Starts with the stored identity; `reset` replaces it. Readers
// take what they need when they need it: the LAN server reads it at each start, so a running
// server keeps the old certificate until it restarts. Application thread only.
class SecurityNotifier : public Notifier<StoredSecurityContext> {
public:
    // Writes an identity to the settings store; returns once it is stored.
    using Store = std::function<Status(const StoredSecurityContext&)>;

    SecurityNotifier(StoredSecurityContext stored, Store store, QObject* parent = nullptr);

    // Makes a new identity on a worker thread (key generation takes a while), stores it, then
    // replaces the state; `done` hears the outcome on this thread. A failed generation or write
    // leaves both the stored value and the state as they were.
    void reset(std::function<void(Status)> done);

private:
    void adopt(const Result<StoredSecurityContext>& generated, const std::function<void(Status)>& done);

    Store store_;
};

}  // namespace qm

#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <functional>
#include <optional>

namespace qm {

// Where the secret preferences (the TLS private key, the account token, drive passwords) live:
// storage that only the current operating-system user can read.
//
// Asynchronous: a keyring may have to wait for the user to unlock it, and the application thread
// must not wait with it. Each `done` runs on the application thread, at once or later from its
// event loop, and the answers come in the order of the calls.
class SecretStore {
public:
    using ReadDone = std::function<void(Result<std::optional<QString>>)>;
    using WriteDone = std::function<void(Status)>;

    virtual ~SecretStore() = default;

    // A short name for log lines ("Secret Service", "secrets.json").
    virtual QString name() const = 0;

    // The stored text, none when the key holds nothing, or an error when the storage failed.
    virtual void read(const QString& key, ReadDone done) = 0;
    virtual void write(const QString& key, const QString& value, WriteDone done) = 0;
    // Removing a key that holds nothing succeeds.
    virtual void remove(const QString& key, WriteDone done) = 0;
};

}  // namespace qm

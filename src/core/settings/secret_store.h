#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <optional>

namespace qm {

// Where the secret preferences (the TLS private key, the account token, drive passwords) live:
// storage that only the current operating-system user can read.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // A short name for log lines ("Secret Service", "secrets.json").
    virtual QString name() const = 0;

    // The stored text, none when the key holds nothing, or an error when the storage failed.
    virtual Result<std::optional<QString>> read(const QString& key) = 0;
    virtual Status write(const QString& key, const QString& value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual Status remove(const QString& key) = 0;
};

}  // namespace qm

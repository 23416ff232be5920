#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <optional>

namespace qm {

class PersistenceService;

// The drives' passwords by drive identifier, kept in the settings store's secret storage as one
// JSON object of encrypted passwords (encrypted with the deployment's drive-password key).
class DrivePasswordStore {
public:
    explicit DrivePasswordStore(PersistenceService& store) : store_(store) {}

    // None when the drive has no stored password; a stored password that does not decrypt is an
    // error. Empty until the secrets have arrived.
    Result<std::optional<QString>> getPanPass(const QString& driveId) const;
    Status setPanPass(const QString& driveId, const QString& password);
    // For passwords that arrive already encrypted (the backend's drive list).
    Status setEncryptPanPass(const QString& driveId, const QString& encryptedPassword);

private:
    PersistenceService& store_;
};

}  // namespace qm

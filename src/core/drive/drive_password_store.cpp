/*
 * Reads and writes drive passwords inside one JSON object held as a single secret. A plain
 * password is encrypted first and then takes the same path as one that arrives encrypted, so the
 * map holds only encrypted text. Reading reverses this: find the entry, then decrypt it.
 */
#include "core/drive/drive_password_store.h"

#include "core/foundation/encrypt_utils.h"
#include "core/foundation/logger.h"
#include "core/settings/persistence_keys.h"
#include "core/settings/persistence_service.h"
#include "core/settings/stored_record.h"

namespace qm {
namespace {

const Logger drivePasswordLog(QStringLiteral("DrivePasswordStore"));

}  // namespace

Status DrivePasswordStore::setPanPass(const QString& driveId, const QString& password) {
    const Result<EncryptUtils> cipher = EncryptUtils::fromDeployment();
    // A missing cipher or a failed encryption returns before the store is touched, so the password
    // stored earlier stays.
    if (!cipher) return cipher.error();
    const Result<QString> encrypted = cipher->encrypt(password);
    if (!encrypted) return encrypted.error();
    return setEncryptPanPass(driveId, *encrypted);
}

Status DrivePasswordStore::setEncryptPanPass(const QString& driveId, const QString& encryptedPassword) {
    // The whole map is one secret, so the new text is built from the stored one; this carries over
    // the entries of the other drives.
    return store_.rewriteSecret(keys::panPassMap, [driveId, encryptedPassword](const std::optional<QString>& stored) {
        nlohmann::ordered_json map = nlohmann::ordered_json::object();
        if (stored) {
            const std::optional<nlohmann::ordered_json> json = parseStoredJson(*stored);
            if (json && json->is_object()) {
                map = *json;
            } else {
                drivePasswordLog.warning(QStringLiteral("The stored drive passwords could not be read; starting a new map"));
            }
        }
        // Adds the drive's entry or replaces the one it had.
        map[driveId.toStdString()] = encryptedPassword.toStdString();
        return storedJsonText(map);
    });
}

Result<std::optional<QString>> DrivePasswordStore::getPanPass(const QString& driveId) const {
    const std::optional<QString> stored = store_.secret(keys::panPassMap);
    if (!stored) return std::optional<QString>{};
    const std::optional<nlohmann::ordered_json> map = parseStoredJson(*stored);
    // Unlike the write path, which starts a new map, reading reports damaged text as an error, so
    // it is not mistaken for a drive without a password.
    if (!map || !map->is_object()) return Error{QStringLiteral("The stored drive passwords are damaged")};
    const auto entry = map->find(driveId.toStdString());
    // A missing entry and a JSON null both mean that no password is stored.
    if (entry == map->end() || entry->is_null()) return std::optional<QString>{};
    if (!entry->is_string()) return Error{QStringLiteral("The stored password of drive %1 is damaged").arg(driveId)};
    const Result<EncryptUtils> cipher = EncryptUtils::fromDeployment();
    if (!cipher) return cipher.error();
    Result<QString> plain = cipher->decrypt(QString::fromStdString(entry->get<std::string>()));
    if (!plain) return plain.error();
    return std::optional<QString>{std::move(plain).value()};
}

}  // namespace qm

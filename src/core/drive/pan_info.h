#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QString>

#include <memory>
#include <optional>

namespace qm {

// A kind of cloud drive the backend offers: its name, logo and usually a default WebDAV address.
struct PanInfo {
    qint64 id = 0;
    QString name = {};
    QString logoUrl = {};
    std::optional<QString> serverUrl = {};

    bool operator==(const PanInfo&) const = default;

    // Also requires "type" (a text) and accepts "offcialUrl"; neither is kept.
    static Result<PanInfo> fromMap(const OrderedJson& json);
    QString toString() const;
};

// One of the user's drives as the backend keeps it.
struct UserPanInfo {
    qint64 id = 0;  // the backend's row id
    QString customName = {};  // the type's name when the backend has none
    std::optional<QString> pwd = {};  // the password in its encrypted form, when it is synced
    std::optional<QString> serverUrl = {};  // the type's address applies when absent
    QString uuid = {};  // identifies the drive on every device
    QString account = {};
    PanInfo pan = {};

    bool operator==(const UserPanInfo&) const = default;

    // The drive's own address, else its type's; none when neither is set.
    std::optional<QString> effectiveServerUrl() const;

    // Requires "panId" to be an integer, not kept: the type's id is `pan.id`.
    static Result<UserPanInfo> fromMap(const OrderedJson& json);
    // For log lines: every field but the password.
    QString toString() const;
};

// Drive records are shared, never changed, and compared by identity.
using UserPanInfoRef = std::shared_ptr<const UserPanInfo>;

}  // namespace qm

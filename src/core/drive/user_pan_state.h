#pragma once

#include "core/drive/pan_info.h"
#include "core/drive/webdav_client.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class AuthSchemeMemory;
class CurlEngine;

// A drive's connection state as the list shows it.
enum class PanConnectionState : int {
    notChecked = 0,
    noPassword = 1,
    noServerUrl = 2,
    checking = 3,
    failed = 4,
    online = 5,
};

// What the drive list's clients share: the thread their requests run on and the schemes learned.
struct DriveConnections {
    std::shared_ptr<CurlEngine> engine;
    AuthSchemeMemory* schemes = nullptr;
};

// One entry of the drive list. Entries are shared between successive lists and changed in place.
struct UserPanState {
    UserPanInfoRef data;
    PanConnectionState state = PanConnectionState::notChecked;
    std::optional<QString> pass;  // in clear, as the local store holds it

    // A new client for the drive; none without an address or a password.
    std::optional<WebDavClient> getClient(const DriveConnections& connections) const;
};

using UserPanStateRef = std::shared_ptr<UserPanState>;

// The drive list as published: a new value for every change, even when the entries are the same.
struct PanList {
    std::vector<UserPanStateRef> entries;
    quint64 revision = 0;

    bool operator==(const PanList&) const = default;
};

}  // namespace qm

#pragma once

#include "core/backend/kvo_api.h"
#include "core/drive/pan_info.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// The backend routes of the user's cloud drives and the drive types on offer. A light handle on
// the backend client, which must outlive it.
class PanApi {
public:
    // Keeps a drive's synced password, already encrypted, under the drive's uuid.
    using KeepPassword = std::function<Future<Status>(const QString& uuid, const QString& encryptedPassword)>;

    // Without `keepPassword` the drive list keeps no synced password.
    explicit PanApi(KvoApi& api, KeepPassword keepPassword = {}) : api_(api), keepPassword_(std::move(keepPassword)) {}

    // The list keeps each drive's synced password (`pwd`, as it arrives) under the drive's uuid
    // before it answers; `pwd` nullopt sends no synced password.
    Future<RespOf<std::vector<UserPanInfo>>> getUserPanList() const;
    Future<RespOf<UserPanInfo>> createUserPan(const QString& customName, const std::optional<QString>& pwd, qint64 panId,
                                              const QString& serverUrl, const QString& account) const;
    Future<RespOf<UserPanInfo>> updateUserPan(qint64 id, qint64 panId, const QString& customName,
                                              const std::optional<QString>& pwd, const QString& serverUrl,
                                              const QString& account) const;
    Future<Resp> deleteUserPan(qint64 id) const;
    // The drive types the backend offers.
    Future<RespOf<std::vector<PanInfo>>> getPanList() const;

private:
    KvoApi& api_;
    KeepPassword keepPassword_;
};

}  // namespace qm

#pragma once

#include "core/drive/drive_backend.h"

namespace qm {

class KvoApi;

// The drive list's backend requests through the backend client.
class KvoDriveBackend : public DriveBackend {
public:
    explicit KvoDriveBackend(KvoApi& api) : api_(api) {}

    void getUserPanList(QObject* receiver, std::function<void(UserPanListAnswer)> done) override;

private:
    KvoApi& api_;
};

}  // namespace qm

#pragma once

#include "core/drive/drive_backend.h"
#include "core/drive/pan_api.h"

namespace qm {

// The drive list's backend requests through the backend client.
class KvoDriveBackend : public DriveBackend {
public:
    explicit KvoDriveBackend(PanApi api) : api_(std::move(api)) {}

    void getUserPanList(QObject* receiver, std::function<void(UserPanListAnswer)> done) override;

private:
    PanApi api_;
};

}  // namespace qm

#pragma once

#include "core/drive/pan_info.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace qm {

// The backend's answer to the drive-list request: code 0 with the drives, or the code and text
// of the failure (-1 when the request itself failed).
struct UserPanListAnswer {
    int code = 0;
    QString msg;
    std::vector<UserPanInfo> list;
};

// What the drive list asks of the backend client.
class DriveBackend {
public:
    virtual ~DriveBackend() = default;
    // The user's drives; `done` is called once, on the thread of `receiver` unless it is gone.
    virtual void getUserPanList(QObject* receiver, std::function<void(UserPanListAnswer)> done) = 0;
};

// Until a backend client is installed: every request fails with code -1.
class UnavailableDriveBackend : public DriveBackend {
public:
    void getUserPanList(QObject* receiver, std::function<void(UserPanListAnswer)> done) override;
};

}  // namespace qm

#pragma once

#include <QtGlobal>

namespace qm {

// The signed-in state as the LAN layer reads it.
class UserProvider {
public:
    virtual ~UserProvider() = default;
    virtual bool isLogined() const = 0;
    // The backend user id of the stored token, 0 without one.
    virtual qint64 getUserId() const = 0;
};

}  // namespace qm

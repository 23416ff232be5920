#pragma once

#include <QString>

namespace qm {

// The outcome of a drive check or transfer: code 0 success, -1 failure, -2 a cancelled transfer.
// `data` tells, for a transfer, whether it got as far as starting.
struct PanResp {
    int code = 0;
    QString msg;
    bool data = false;

    bool operator==(const PanResp&) const = default;
    bool isSuccess() const { return code == 0; }
    // {"code":…,"msg":…,"data":…} for log lines.
    QString toJsonText() const;
};

}  // namespace qm

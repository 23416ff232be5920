#pragma once

#include <QtGlobal>

namespace qm {

// Which progress reports of a transfer go into the log: its first one, then one each time it
// crosses another quarter, so a file writes at most five progress lines however often it
// reports. A report of another transfer starts over.
class ProgressLogSteps {
public:
    bool worthLogging(qint64 transferId, double fraction);

private:
    qint64 transferId_ = -1;
    int quarter_ = -1;  // the last quarter logged; -1 before the first report
};

}  // namespace qm

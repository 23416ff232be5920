#pragma once

#include "core/foundation/result.h"

#include <QString>
#include <QStringList>

namespace qm {

// The adding operations of the pending-send list that pickers, the copy-file shortcut and the
// shell's context menu use. Each completes after the list and its table are updated.
class SendSelection {
public:
    virtual ~SendSelection() = default;

    // Adds each file by its path (name, kind, size and time read from the file), newest first.
    virtual Status addFilePaths(const QStringList& paths) = 0;
    // Adds every file below the folder; yields how many.
    virtual Result<int> addDirectory(const QString& folder) = 0;
    // Adds a typed text.
    virtual Status addMessage(const QString& text) = 0;
};

// Stands in until the pending-send list is installed: every operation fails saying so.
class UnavailableSendSelection : public SendSelection {
public:
    Status addFilePaths(const QStringList&) override { return unavailable(); }
    Result<int> addDirectory(const QString&) override { return unavailable(); }
    Status addMessage(const QString&) override { return unavailable(); }

private:
    static Error unavailable() { return Error{QStringLiteral("the pending-send list is not available")}; }
};

}  // namespace qm

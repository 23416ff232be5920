#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// The pending-send list as the shell, the pickers and the clipboard add to it; the list's
// notifier implements it. Each call starts the work and returns; the notifier reports its own
// failures.
class PendingSendList {
public:
    virtual ~PendingSendList() = default;
    // Each path converted to a file entry and put in front of the list.
    virtual void addFiles(const QStringList& paths) = 0;
    // Every regular file of the folder's tree.
    virtual void addDirectory(const QString& folder) = 0;
    // A typed text, put in front of the list.
    virtual void addMessage(const QString& text) = 0;
};

}  // namespace qm

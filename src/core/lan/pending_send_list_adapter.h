#pragma once

#include "core/lan/pending_send_list.h"

namespace qm {

class SelectedSendingFilesNotifier;

// The pending-send list's notifier as the shell, the pickers and the clipboard add to it: each
// call starts the work, and a failure is logged as a warning.
class PendingSendListAdapter : public PendingSendList {
public:
    explicit PendingSendListAdapter(SelectedSendingFilesNotifier& notifier) : notifier_(notifier) {}

    void addFiles(const QStringList& paths) override;
    void addDirectory(const QString& folder) override;
    void addMessage(const QString& text) override;

private:
    SelectedSendingFilesNotifier& notifier_;
};

}  // namespace qm

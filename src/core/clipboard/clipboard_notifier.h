#pragma once

#include "core/foundation/notifier.h"

#include <QStringList>

#include <functional>

namespace qm {

class PendingSendList;

// What the clipboard holds for the program: file paths of kind 1 (files), or nothing.
struct CurrentClipboardData {
    static constexpr int kFiles = 1;

    QStringList paths;
    int kind = 0;

    bool operator==(const CurrentClipboardData&) const = default;
};

// The clipboard state and the action that moves its files into the pending-send list.
class ClipboardNotifier : public Notifier<CurrentClipboardData> {
public:
    // `sendList` gives the pending-send list of the moment.
    explicit ClipboardNotifier(std::function<PendingSendList&()> sendList, QObject* parent = nullptr);

    // Files: every folder with `addDirectory`, the other paths with one `addFiles`; then the
    // state is cleared. Any other kind is only logged.
    void applyData();

private:
    std::function<PendingSendList&()> sendList_;
};

}  // namespace qm

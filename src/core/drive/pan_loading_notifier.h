#pragma once

#include "core/foundation/notifier.h"

#include <QString>
#include <QTimer>

#include <optional>

namespace qm {

// The folder-loading bar: 0 idle, 1 loading, -1 failed; `clientId` names the drive whose bar
// shows it, none every drive's.
struct LoadingState {
    int state = 0;
    double progress = 0;
    QString msg;
    std::optional<QString> clientId;

    bool operator==(const LoadingState&) const = default;
};

class PanLoadingNotifier : public Notifier<LoadingState> {
public:
    PanLoadingNotifier();

    void setProgress(const QString& clientId);
    // Fills the bar in 36 steps of 10 ms, then goes idle, whatever the listing does meanwhile.
    void setFinish(const QString& clientId);
    void setFail();

private:
    QTimer fill_;
    QString fillingFor_;
};

}  // namespace qm

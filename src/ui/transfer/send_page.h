#pragma once

#include "core/foundation/device.h"
#include "ui/shell/shell_navigator.h"
#include "ui/transfer/transfer_services.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace qm {

struct SendSessionState;

// The screen of an outgoing transfer while it waits for the receiver: this device above the
// target with an arrow between them, the waiting or refusal state, and one button that gives
// the session up and closes the screen. Leaving it gives the session up as well.
class SendPage : public QWidget, public BackHandler {
    Q_OBJECT
public:
    SendPage(TransferServices services, QString sessionId, QWidget* parent = nullptr);

    // Back gives the session up (the receiver is told) and closes the screen.
    void handleBack() override;

    QLabel* statusLabel() const { return status_; }
    QToolButton* errorInfoButton() const { return errorInfo_; }
    QPushButton* endButton() const { return end_; }
    // The devices the tiles show (after a cancel, those saved before the session went).
    std::optional<Device> shownOwnDevice() const { return shownOwn_; }
    std::optional<Device> shownTargetDevice() const { return shownTarget_; }

private:
    const SendSessionState* session() const;
    void refresh();
    void setTile(QWidget*& tile, std::optional<Device>& shown, const std::optional<Device>& device);
    void cancel();

    TransferServices services_;
    const QString sessionId_;
    std::optional<Device> savedOwnDevice_;
    std::optional<Device> savedTargetDevice_;

    QStackedLayout* pages_;
    QWidget* content_;
    QLabel* blank_;
    QVBoxLayout* ownSlot_;
    QVBoxLayout* targetSlot_;
    QWidget* ownTile_ = nullptr;
    QWidget* targetTile_ = nullptr;
    std::optional<Device> shownOwn_;
    std::optional<Device> shownTarget_;
    QWidget* statusArea_;
    QLabel* status_;
    QToolButton* errorInfo_;
    QPushButton* end_;
};

}  // namespace qm

#pragma once

#include "core/foundation/notifier.h"
#include "core/lan/cross_file.h"
#include "core/foundation/device.h"
#include "core/lan/network_state.h"
#include "core/lan/server_state.h"
#include "core/settings/settings_state.h"
#include "ui/shell/shell_navigator.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace qm {

class QrDialog;
class ServerNotifier;

// The requests of browsers that still wait for the user's answer.
int waitingWebSendRequests(const std::optional<ServerState>& server);

// Offers files to web browsers on the local network. While it is shown the server runs in
// web-share mode with this screen's own choice of HTTPS (off at first, whatever the setting);
// the user lets each browser's request in or turns it away. Leaving gives the server back to the
// settings before the screen closes.
class WebSendPage : public QWidget, public LeaveGuard {
    Q_OBJECT
public:
    enum class Phase { initializing, running, stopping, error };

    // `settings` and `self` give the port and the alias, read at each set-up.
    WebSendPage(std::vector<CrossFile> files, ServerNotifier& server, const Notifier<NetworkState>& network,
                const Notifier<SettingsState>& settings, const Notifier<Device>& self, QWidget* parent = nullptr);

    static QString title();

    // Stops sharing: the server restarts from the settings, then `done` lets the screen close.
    void leave(std::function<void()> done) override;

    Phase phase() const { return phase_; }
    bool encrypted() const { return encrypted_; }
    // What the body shows now, found by object name: "statusText" (starting, stopping),
    // "errorTitle" and "errorMessage", "openLink", "address" labels with "copyAddress" and
    // "showQr" buttons beside them, "noRequests", session cards named by their session id with
    // "sessionInfo", "sessionIp", "declineRequest", "acceptRequest" or "acceptedLabel",
    // "encryptionBox" and "encryptionHint".
    QWidget* body() const { return body_; }
    QWidget* sessionCard(const QString& sessionId) const;
    QCheckBox* encryptionBox() const;
    QrDialog* qrDialog() const;  // the one opened last, while it is open

private:
    void setUp(bool encrypted);
    void render();
    void showBody(QWidget* body);
    QWidget* makeProgress(const QString& text);
    QWidget* makeError();
    QWidget* makeRunning();
    QWidget* makeAddressRow(const QString& address, QWidget* parent);
    QWidget* makeSessionCard(const WebSendSession& session, QWidget* parent);
    void copyAddress(const QString& address);
    void showQr(const QString& address);

    const std::vector<CrossFile> files_;
    ServerNotifier& server_;
    const Notifier<NetworkState>& network_;
    const Notifier<SettingsState>& settings_;
    const Notifier<Device>& self_;
    Phase phase_ = Phase::initializing;
    bool encrypted_ = false;
    std::optional<QString> errorMessage_;
    int setUpRun_ = 0;  // only the newest set-up goes on after its wait
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    QPointer<QrDialog> qrDialog_;
};

}  // namespace qm

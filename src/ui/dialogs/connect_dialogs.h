#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/connect_dto.h"
#include "core/foundation/device.h"
#include "core/lan/network_state.h"
#include "core/lan/server_state.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

class MulticastService;
class QrCodeView;

// Posts this device to a typed address and yields the peer's answer, the peer already registered
// among the nearby devices (`MulticastService::connect`, this device's record read from `self`
// when the request goes out).
using ConnectOperation = std::function<void(bool https, const QString& address, int port,
                                            std::function<void(Result<ConnectDto>)> done)>;
ConnectOperation connectThrough(MulticastService& service, const Notifier<Device>& self);

// Reaches a peer by its typed address and port. Closes (accepted) once the peer answered; stays
// open with a toast on a refused input or a failed connection.
class InputConnectDialog : public QDialog {
    Q_OBJECT
public:
    InputConnectDialog(const Notifier<Device>& self, ConnectOperation connect, QWidget* parent = nullptr);

    // The peer that answered, once connected.
    const std::optional<Device>& connectedDevice() const { return connected_; }

    QLineEdit* ipField() const { return ip_; }
    QLineEdit* portField() const { return port_; }
    QCheckBox* encryptedSwitch() const { return encrypted_; }
    QLabel* connectingLabel() const { return connecting_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* connectButton() const { return connectButton_; }

private:
    void prefill(const Device& self);
    void startConnect();
    void finishConnect(const Result<ConnectDto>& answer);

    const Notifier<Device>& self_;
    ConnectOperation connect_;
    QLineEdit* ip_;
    QLineEdit* port_;
    QCheckBox* encrypted_;
    QLabel* connecting_;
    QPushButton* cancel_;
    QPushButton* connectButton_;
    std::optional<Device> connected_;
};

// This device's connection code for another device to read; follows the address, the port and
// the HTTPS flag while it is open. While the server is stopped there is nothing to reach, so no
// code is shown.
class DeviceQRDialog : public QDialog {
    Q_OBJECT
public:
    DeviceQRDialog(const Notifier<Device>& self, const Notifier<std::optional<ServerState>>& server,
                   const Notifier<NetworkState>& network, QWidget* parent = nullptr);

    QrCodeView* codeView() const { return code_; }
    QPushButton* closeButton() const { return close_; }

private:
    void refresh();

    const Notifier<Device>& self_;
    const Notifier<std::optional<ServerState>>& server_;
    const Notifier<NetworkState>& network_;
    QrCodeView* code_;
    QPushButton* close_;
};

// A QR code of any text with the text printed below; the share screen also shows how many
// requests still wait for the user's answer.
class QrDialog : public QDialog {
    Q_OBJECT
public:
    explicit QrDialog(const QString& text, QWidget* parent = nullptr);

    // The number of waiting requests; the line is hidden at 0.
    void setPendingRequests(int count);

    QrCodeView* codeView() const { return code_; }
    QLabel* textLabel() const { return text_; }
    QLabel* pendingLabel() const { return pending_; }
    QPushButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QrCodeView* code_;
    QLabel* text_;
    QLabel* pending_;
    QPushButton* close_;
};

}  // namespace qm

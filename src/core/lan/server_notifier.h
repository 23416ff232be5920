#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/cross_file.h"
#include "core/lan/receive_services.h"
#include "core/lan/receive_session.h"
#include "core/lan/server_state.h"
#include "core/lan/server_utils.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class ReceiveController;
class SendController;

// The one LAN server: start, stop, restart, and the receive session's operations for the
// screens. State: the running server, or none. Application thread only.
class ServerNotifier : public Notifier<std::optional<ServerState>> {
public:
    static constexpr int kDefaultPort = 53317;

    explicit ServerNotifier(ReceiveServices services, QObject* parent = nullptr);
    ~ServerNotifier() override;

    // The address the server listens on: all IPv4 interfaces unless set (tests use loopback).
    void setListenAddress(const QString& address) { listenAddress_ = address; }
    // Later starts bind nothing: requests reach the routes only over the running server's
    // in-memory connections (the route fuzz target drives them so). Given `wakeOwner`, the server
    // has no thread of its own either: see `HttpServerConfig::wakeOwner`.
    void serveInMemoryOnly(std::function<void()> wakeOwner = {}) {
        listen_ = false;
        wakeOwner_ = std::move(wakeOwner);
    }

    // The new state; none when a server already runs; an error when listening fails.
    Result<std::optional<ServerState>> startServer(const QString& alias, int port, bool https);
    void stopServer();
    Result<std::optional<ServerState>> restartServer(const QString& alias, int port, bool https);
    Result<std::optional<ServerState>> startServerFromSettings();
    Result<std::optional<ServerState>> restartServerFromSettings();

    void acceptFileRequest(const FileSelection& selection);
    void declineFileRequest();
    void closeSession();
    void cancelSession();
    void setSessionSaveToGallery(bool value);
    void setSessionDestinationDir(const QString& folder);

    void initializeWebSend(const std::vector<CrossFile>& files);
    void acceptWebSendRequest(const QString& sessionId);
    void declineWebSendRequest(const QString& sessionId);

    ServerUtils& serverUtils() { return utils_; }

private:
    ReceiveServices services_;
    ServerUtils utils_;
    std::unique_ptr<ReceiveController> receiveController_;
    std::unique_ptr<SendController> sendController_;
    QString listenAddress_ = QStringLiteral("0.0.0.0");
    bool listen_ = true;
    std::function<void()> wakeOwner_;
};

}  // namespace qm

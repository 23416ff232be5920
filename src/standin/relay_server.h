#pragma once

#include "core/foundation/result.h"
#include "core/net/http_server.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>

#include <functional>
#include <memory>

namespace qm::standin {

// The messaging relay's wire: JSON text frames over a WebSocket.
//   device -> relay: {"op":"login","seq":N,"userId":"42-sp_ab","userSig":"..."}
//                    {"op":"send","seq":N,"receiver":"42-sp_cd","data":"..."}
//                    {"op":"logout","seq":N}
//   relay -> device: {"op":"result","seq":N,"code":0,"desc":""}
//                    {"op":"message","sender":"42-sp_ab","elemType":2,"data":"..."}
// The sender of a message is the relay's word: the id its connection logged in with. A device
// reaches only devices of its own account ("42-" ids for user 42); the backend reaches anyone.
namespace relay {
inline constexpr int kNotLoggedIn = 6014;
inline constexpr int kSignatureRejected = 70001;
inline constexpr int kBadRequest = 6017;
inline constexpr int kReceiverOfAnotherAccount = 6018;
// A device sends address requests and replies only, each at most a device record: a frame far
// larger than those ends its connection.
inline constexpr std::size_t kLargestDeviceFrame = 64 * 1024;
}  // namespace relay

// Whether `userSig` is the signature the backend issued for the messaging user `userId`; asked
// on the handler thread.
using SignatureCheck = std::function<bool(const QString& userId, const QString& userSig)>;

// How the relay tells the backend of a messaging user's presence, on the handler thread: offline
// once the user's last connection has been gone for `offlineAfter` (a quick reconnect says
// nothing), online again when the user logs in after that was told.
struct RelayPresence {
    std::function<void(const QString& userId, bool online)> changed;
    std::chrono::milliseconds offlineAfter{10000};
};

// The messaging relay: devices log in with the signature the backend issued and send custom
// messages one-to-one; a message reaches its receiver only while it is online. The backend sends
// under its own privileged id. Runs on a thread of its own.
class RelayServer {
public:
    static Result<std::unique_ptr<RelayServer>> start(const QString& address, quint16 port, const TlsIdentityPem& identity,
                                                      SignatureCheck checkSignature, QObject* handlerContext,
                                                      RelayPresence presence = {});
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    quint16 port() const;
    // Whether the messaging user has a connection open right now; any thread.
    bool isConnected(const QString& userId) const;
    // Delivers `data` from the backend to every connection logged in as `receiver`; any thread.
    void sendFromBackend(const QString& receiver, const QString& data);

    struct Impl;

private:
    explicit RelayServer(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace qm::standin

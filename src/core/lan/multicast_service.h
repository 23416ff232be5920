#pragma once

#include "core/foundation/app_thread.h"
#include "core/foundation/device_info.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "core/lan/api_route.h"
#include "core/lan/connect_dto.h"
#include "core/foundation/device.h"
#include "core/lan/discovery_budget.h"
#include "core/lan/discovery_dtos.h"
#include "core/lan/lan_probes.h"
#include "core/lan/multicast_datagram.h"
#include "core/lan/multicast_dto.h"
#include "core/lan/multicast_sockets.h"
#include "core/lan/source_rate_limit.h"
#include "core/net/client_response.h"
#include "core/net/dio_collection.h"
#include "core/settings/settings_state.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

struct DirectMessageEntry;

// What discovery and the client operations read and call; every member is used on the
// application thread, at the time of each operation.
struct MulticastEnvironment {
    std::function<SettingsState()> settings;
    std::function<QString()> alias;  // this device's alias as its own record gives it
    std::function<QString()> fingerprint;
    std::function<std::optional<OwnServerFacts>()> runningServer;  // none while no server runs
    std::function<QStringList()> localIps;                         // ranked, best first
    std::function<const DioCollection&()> clients;
    // Runs `fn` once this device's TLS identity is there (at once when it is), unless `receiver`
    // is gone by then: a peer is never asked anything under no identity.
    std::function<void(QObject* receiver, std::function<void()> fn)> whenIdentityReady;
    std::function<void(const QString&)> discoveryLog;
    std::function<Status(const Device&)> registerDevice;
    // True for a device the nearby list holds already; any other spends the budget for new devices.
    std::function<bool(const Device&)> knownDevice;
    // A peer's server refused or could not take a connection: it has gone.
    std::function<void(const Device&)> peerGone;
    // Stores for a device id whether clipboard sync with it is allowed.
    std::function<Future<Status>(const QString& did, bool allowed)> enableDeviceSyncClipboard;
    SocketFactory sockets = getSockets;
    DiscoveryBudget::Limits budget;
};

// Multicast discovery (announcements, the listener and its answers) and the small client
// exchanges with a peer's server. Application thread only.
class MulticastService : public QObject {
public:
    // The waits before the three passes of one announcement.
    static constexpr int kAnnouncementWaitsMs[] = {100, 500, 2000};
    // One announcement round spans its three passes; a device is answered once per round.
    static constexpr qint64 kAnswerRoundMs = 3000;

    MulticastService(MulticastEnvironment environment, DeviceInfoResult deviceInfo, QObject* parent = nullptr);

    // The device information changed: what the service is from now on built with. A running
    // listener keeps answering with the information it was started with.
    void setDeviceInfo(DeviceInfoResult deviceInfo) {
        QM_ASSERT_APP_THREAD();
        deviceInfo_ = std::move(deviceInfo);
    }

    // Sends this device's announcement three times; `done` runs after the last pass.
    void sendAnnouncement(std::function<void()> done = {});
    // Binds the listening sockets once for the life of the service and passes every peer heard
    // to `onDevice`; false (and nothing bound) when already listening.
    bool startListener(std::function<void(const Device&)> onDevice);
    // What the listener does with one datagram that arrived from `sourceIp`; beyond a few a
    // second from one source, nothing, and beyond the budget for all sources no new device,
    // register answer or multicast answer.
    void handleDatagram(const QByteArray& bytes, const QString& sourceIp);

    // This device's datagram, with both announcement flags set to `announcement`.
    MulticastDto getMulticastDto(bool announcement) const {
        QM_ASSERT_APP_THREAD();
        return multicastDtoWith(deviceInfo_, announcement);
    }
    RegisterDto getRegisterDto() const {
        QM_ASSERT_APP_THREAD();
        return registerDtoWith(deviceInfo_);
    }

    // The client operations below go out once this device's TLS identity is there.
    // Probes a complete is-connect address: the fast probe client, or the discovery client.
    void isUrlConnect(const QString& url, bool fast, std::function<void(bool)> done);
    void isConnect(const Device& device, bool fast, std::function<void(bool)> done);
    // Manual connection to an address typed by the user; yields the peer's answer. `self` is this
    // device's record, read when the request goes out.
    void connect(std::function<Device()> self, bool https, const QString& address, int port,
                 std::function<void(Result<ConnectDto>)> done);
    void sendDirectMessage(const Device& peer, const DirectMessageEntry& entry,
                           std::function<void(Result<ClientResponse>)> done);
    void syncClipboard(const Device& peer, const DirectMessageEntry& entry,
                       std::function<void(Result<ClientResponse>)> done);
    // Asks the peer to pair clipboard sync; yields the peer's "allowed", false on any failure.
    void enableClipboardSync(const Device& peer, const Device& self, bool enable, std::function<void(bool)> done);

    bool listening() const {
        QM_ASSERT_APP_THREAD();
        return listening_;
    }

private:
    struct Announcement;
    // The records above with the device id, type and model of `info`; the rest is read now.
    MulticastDto multicastDtoWith(const DeviceInfoResult& info, bool announcement) const;
    RegisterDto registerDtoWith(const DeviceInfoResult& info) const;
    void announcementPass(std::shared_ptr<Announcement> announcement, std::size_t index);
    // True for the first announcement of `fingerprint` in a round, and records it.
    bool firstOfRound(const QString& fingerprint);
    // True when the budget has room for `spend`; what it turns away is reported in one line later.
    bool spend(DiscoveryBudget::Spend spend);
    void answerAnnouncement(const Device& announcer);
    void answerByDatagram(const Device& announcer);
    void postMessage(ApiRoute route, const Device& peer, const DirectMessageEntry& entry,
                     std::function<void(Result<ClientResponse>)> done);
    ProbeContext probeContext() const;
    void afterIdentity(std::function<void()> operation) { environment_.whenIdentityReady(this, std::move(operation)); }
    void targetOf(ApiRoute route, const Device& device, std::function<void(const QString&)> done);
    void log(const QString& line) const { environment_.discoveryLog(line); }
    // Sends `datagram` once from every socket to the group; a failing socket is logged.
    void sendFromEach(const SocketSet& sockets, const QByteArray& datagram) const;

    MulticastEnvironment environment_;
    DeviceInfoResult deviceInfo_;
    DeviceInfoResult listenerDeviceInfo_;  // what the listener was started with
    bool listening_ = false;
    ListenerFacts facts_;
    SocketSet listeningSockets_;
    std::function<void(const Device&)> onDevice_;
    QElapsedTimer clock_;
    SourceRateLimit perSource_{SourceRateLimit::Limits{}};
    DiscoveryBudget budget_;
    bool budgetReportDue_ = false;
    QHash<QString, qint64> answeredAtMs_;  // fingerprint -> time of its last answer on `clock_`
};

// "{alias} ({ip}, model: {deviceModel})", as the discovery lines name a peer; the texts the peer
// chose are made safe for a log line.
QString peerLabel(const Device& device);

}  // namespace qm

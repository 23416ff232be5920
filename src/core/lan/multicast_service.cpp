/*
 * Announces this device to a multicast group over UDP, listens there for peers, and carries the
 * HTTP exchanges with a peer's server. A received datagram passes the per-source limit, the parser
 * and, for a device not yet known, the shared budget before the peer is reported. A peer that asks
 * for an answer gets an HTTP POST, or a multicast datagram when the POST fails. The source limit,
 * the budget and the answer rounds all measure time on one clock. HTTP operations wait for this
 * device's identity before they look up an address or send.
 */
#include "core/lan/multicast_service.h"

#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/lan/api_route.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/known_peer.h"
#include "core/lan/lan_probes.h"
#include "core/net/http_client.h"

#include <QNetworkDatagram>
#include <QTimer>

#include <memory>

namespace qm {
namespace {

const Logger multicastLog(QStringLiteral("Multicast"));

}  // namespace

QString peerLabel(const Device& device) {
    return QStringLiteral("%1 (%2, model: %3)")
        .arg(peerText(device.alias), peerText(device.ip), peerText(device.deviceModel.value_or(QStringLiteral("null"))));
}

MulticastService::MulticastService(MulticastEnvironment environment, DeviceInfoResult deviceInfo, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      deviceInfo_(std::move(deviceInfo)),
      budget_(environment_.budget) {
    // The source limit, the budget and firstOfRound all read elapsed(), which has no defined value
    // before the timer is started. Starting it here covers a handleDatagram call made without
    // startListener.
    clock_.start();
}

// --- this device's records

MulticastDto MulticastService::multicastDtoWith(const DeviceInfoResult& info, bool announcement) const {
    const RegisterDto own = registerDtoWith(info);
    // The fields are filled by position, so this order must follow the declaration in
    // MulticastDto. `announcement` appears twice because it sets both `announcement` and
    // `announce`, and wantsAnswer() takes either one as a request.
    return MulticastDto{own.did,      own.alias,    own.version,  own.deviceModel,
                        own.deviceType, own.fingerprint, own.port, own.protocol,
                        own.download, announcement, announcement, own.allIps};
}

RegisterDto MulticastService::registerDtoWith(const DeviceInfoResult& info) const {
    const SettingsState settings = environment_.settings();
    const std::optional<OwnServerFacts> server = environment_.runningServer();
    RegisterDto dto;
    dto.did = info.deviceId;
    dto.alias = environment_.alias();
    dto.version = QStringLiteral("2.0");
    dto.deviceModel = info.deviceModel;
    dto.deviceType = info.deviceType;
    dto.fingerprint = environment_.fingerprint();
    // A running server's own port and scheme win over the settings, which can have changed since
    // it started; peers need the values it really serves on. The settings are used only while no
    // server runs.
    dto.port = server ? server->port : settings.port;
    dto.protocol = (server ? server->https : settings.https) ? ProtocolType::https : ProtocolType::http;
    dto.download = server && server->webShareOn;
    dto.allIps = environment_.localIps();
    return dto;
}

// --- announcements

void MulticastService::sendFromEach(const SocketSet& sockets, const QByteArray& datagram) const {
    const SettingsState settings = environment_.settings();
    const QHostAddress group(settings.multicastGroup);
    for (const SocketResult& entry : sockets) {
        // writeDatagram returns -1 on failure. The loop logs that and goes on, so one failing
        // socket does not keep the datagram from leaving through the others.
        if (entry.socket->writeDatagram(datagram, group, static_cast<quint16>(settings.port)) < 0)
            log(entry.socket->errorString());
    }
}

// One announcement in flight: its sockets and datagram, kept by the pending pass.
struct MulticastService::Announcement {
    SocketSet sockets;
    QByteArray datagram;
    std::function<void()> done;
};

void MulticastService::sendAnnouncement(std::function<void()> done) {
    QM_ASSERT_APP_THREAD();
    const SettingsState settings = environment_.settings();
    // The sockets and the datagram are made once and shared by all three passes, so a change of
    // alias, port or addresses during the round shows only in the next announcement.
    auto announcement = std::make_shared<Announcement>(Announcement{
        environment_.sockets(QHostAddress(settings.multicastGroup), std::nullopt), getMulticastDto(true).toDatagram(),
        std::move(done)});
    announcementPass(std::move(announcement), 0);
}

void MulticastService::announcementPass(std::shared_ptr<Announcement> announcement, std::size_t index) {
    // Past the last wait, the sockets are released before `done` runs, so a callback that starts
    // another announcement does not overlap with this round's sockets. An empty `done` is allowed.
    if (index == std::size(kAnnouncementWaitsMs)) {
        announcement->sockets.clear();
        if (announcement->done) announcement->done();
        return;
    }
    // Each wait starts when the previous pass has been sent, so waits of 100, 500 and 2000 ms put
    // the passes at about 100, 600 and 2600 ms. The timer is bound to this object: if the service
    // is destroyed, the remaining passes and `done` do not run.
    QTimer::singleShot(kAnnouncementWaitsMs[index], Qt::PreciseTimer, this, [this, announcement = std::move(announcement), index]() mutable {
        log(QStringLiteral("[ANNOUNCE/UDP]"));
        sendFromEach(announcement->sockets, announcement->datagram);
        announcementPass(std::move(announcement), index + 1);
    });
}

// --- listener

bool MulticastService::startListener(std::function<void(const Device&)> onDevice) {
    QM_ASSERT_APP_THREAD();
    if (listening_) {
        multicastLog.info(QStringLiteral("Already listening to multicast"));
        return false;
    }
    listening_ = true;
    listenerDeviceInfo_ = deviceInfo_;
    onDevice_ = std::move(onDevice);
    const SettingsState settings = environment_.settings();
    // Port and scheme are fixed here and stand in for whatever a datagram leaves out. Later
    // changes to the settings do not alter how this listener reads peers.
    facts_ = ListenerFacts{environment_.fingerprint(), settings.port, settings.https};
    listeningSockets_ =
        environment_.sockets(QHostAddress(settings.multicastGroup), static_cast<quint16>(settings.port));
    for (const SocketResult& entry : listeningSockets_) {
        QUdpSocket* socket = entry.socket.get();
        QObject::connect(socket, &QUdpSocket::readyRead, this, [this, socket] {
            // The loop has to drain the socket, because Qt does not emit readyRead again for a UDP
            // socket while an earlier datagram is still unread.
            while (socket->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket->receiveDatagram();
                if (!datagram.isValid()) continue;
                bool isIpv4 = false;
                const quint32 ipv4 = datagram.senderAddress().toIPv4Address(&isIpv4);
                const QString source = isIpv4 ? QHostAddress(ipv4).toString() : datagram.senderAddress().toString();
                handleDatagram(datagram.data(), source);
            }
        });
        log(QStringLiteral("Bind UDP multicast port (ip: %1, group: %2, port: %3)")
                .arg(bracketed(entry.addresses), settings.multicastGroup, QString::number(settings.port)));
    }
    // The announcement follows the binding of the sockets, so datagrams sent in answer to it find
    // the listener in place.
    sendAnnouncement();
    return true;
}

void MulticastService::handleDatagram(const QByteArray& bytes, const QString& sourceIp) {
    QM_ASSERT_APP_THREAD();
    // A flood from one host costs this look-up per datagram and nothing more.
    if (!perSource_.admit(sourceIp, clock_.elapsed())) return;
    const DatagramOutcome outcome = readDatagram(bytes, sourceIp, facts_);
    switch (outcome.kind) {
    case DatagramOutcome::Kind::own:
        return;
    case DatagramOutcome::Kind::invalid:
        log(peerText(outcome.error));  // the reason may quote what the peer sent
        return;
    case DatagramOutcome::Kind::peer: {
        const Device& peer = *outcome.peer;
        // Only a device not yet known uses up the newDevice budget, so peers already listed keep
        // being reported when a burst of new ones has exhausted it. Without a knownDevice function
        // every peer counts as new.
        const bool known = environment_.knownDevice && environment_.knownDevice(peer);
        if (!known && !spend(DiscoveryBudget::Spend::newDevice)) return;
        if (onDevice_) onDevice_(peer);
        // The order of these tests matters because the last two change state: firstOfRound records
        // the fingerprint and spend uses up budget. Neither may run for a peer that wants no
        // answer or while no server is running. A peer that the budget turns away here is already
        // recorded, so it is not tried again until its round is over.
        if (outcome.wantsAnswer && environment_.runningServer() && firstOfRound(peer.fingerprint) &&
            spend(DiscoveryBudget::Spend::registerPost))
            answerAnnouncement(peer);
        return;
    }
    }
}

bool MulticastService::spend(DiscoveryBudget::Spend spend) {
    if (budget_.admit(spend, clock_.elapsed())) return true;
    // The first refusal starts the report timer and later ones find the flag set, so a flood of
    // refusals ends in one log line per interval. The flag is cleared before the report, and the
    // next refusal starts a new interval.
    if (!budgetReportDue_) {
        budgetReportDue_ = true;
        QTimer::singleShot(static_cast<int>(budget_.limits().reportEveryMs), this, [this] {
            budgetReportDue_ = false;
            log(budget_.takeDropped().toString());
        });
    }
    return false;
}

// --- answers

bool MulticastService::firstOfRound(const QString& fingerprint) {
    const qint64 now = clock_.elapsed();
    const auto last = answeredAtMs_.constFind(fingerprint);
    // A peer's passes, sent about 100, 600 and 2600 ms after its start, arrive within some 2500 ms
    // and so fall into one round. If the first is answered at 10000, the one at 12500 is turned
    // away, while an announcement at 13000 starts a new round.
    if (last != answeredAtMs_.cend() && now - *last < kAnswerRoundMs) return false;
    // Rounds that are over need no record; dropping them keeps the table as small as the traffic.
    answeredAtMs_.removeIf([now](const auto& entry) { return now - entry.value() >= kAnswerRoundMs; });
    answeredAtMs_.insert(fingerprint, now);
    return true;
}

void MulticastService::answerAnnouncement(const Device& announcer) {
    // A failed local registration is only logged. The peer is still answered, since it needs this
    // device's record whether or not its own could be stored here.
    if (const Status registered = environment_.registerDevice(announcer); !registered)
        multicastLog.info(QStringLiteral("register peer device error: %1").arg(registered.error().message));
    else
        log(QStringLiteral("[RESPONSE/TCP] register peer device: %1").arg(peerLabel(announcer)));

    // The answer uses the device information the listener was started with, while alias, port and
    // addresses are read now, before any wait for the identity.
    const OrderedJson body = registerDtoWith(listenerDeviceInfo_).toJson();
    targetOf(ApiRoute::registerDevice, announcer, [this, announcer, body](const QString& url) {
        environment_.clients().discoveryClient->send(
            toKnownPeer(ClientRequest::postJson(url, body), announcer), this, [this, announcer](const ClientResult& result) {
                if (result.ok()) log(QStringLiteral("[RESPONSE/TCP] Announcement of %1 via TCP").arg(peerLabel(announcer)));
                else answerByDatagram(announcer);
            });
    });
}

void MulticastService::answerByDatagram(const Device& announcer) {
    // Each answer goes to the whole group, which registers this device again.
    if (!spend(DiscoveryBudget::Spend::multicastAnswer)) return;
    const SettingsState settings = environment_.settings();
    const SocketSet sockets = environment_.sockets(QHostAddress(settings.multicastGroup), std::nullopt);
    // Both announcement flags are false, so listeners that receive this do not answer it in turn.
    // With true, two devices could keep answering each other.
    sendFromEach(sockets, multicastDtoWith(listenerDeviceInfo_, false).toDatagram());
    log(QStringLiteral("[RESPONSE/UDP] Announcement of %1 with UDP because TCP failed").arg(peerLabel(announcer)));
}

// --- client operations

ProbeContext MulticastService::probeContext() const {
    return ProbeContext{&environment_.clients(), environment_.discoveryLog};
}

// Every message and answer to a peer finds its address here, so none goes out before the identity.
void MulticastService::targetOf(ApiRoute route, const Device& device, std::function<void(const QString&)> done) {
    afterIdentity([this, route, device, done = std::move(done)]() mutable {
        // This object is passed as the receiver, and `done` gets the finished address for the
        // route.
        target(probeContext(), route, device, std::nullopt, this, std::move(done));
    });
}

void MulticastService::isUrlConnect(const QString& url, bool fast, std::function<void(bool)> done) {
    QM_ASSERT_APP_THREAD();
    afterIdentity([this, url, fast, done = std::move(done)]() mutable {
        // The qm:: prefix is required: inside the class the plain name finds this member function,
        // which hides the free function with the same name.
        qm::isUrlConnect(probeContext(), url, fast, this, std::move(done));
    });
}

void MulticastService::isConnect(const Device& device, bool fast, std::function<void(bool)> done) {
    QM_ASSERT_APP_THREAD();
    afterIdentity([this, device, fast, done = std::move(done)]() mutable {
        qm::isConnect(probeContext(), device, fast, this, std::move(done));
    });
}

void MulticastService::connect(std::function<Device()> self, bool https, const QString& address, int port,
                               std::function<void(Result<ConnectDto>)> done) {
    QM_ASSERT_APP_THREAD();
    afterIdentity([this, self = std::move(self), https, address, port, done = std::move(done)]() mutable {
        // The address is used as it was typed and does not go through targetOf, because no Device
        // record exists for the peer until it has answered.
        const QString url = QStringLiteral("%1://%2:%3%4")
                                .arg(https ? QStringLiteral("https") : QStringLiteral("http"), address,
                                     QString::number(port), apiRouteV2(ApiRoute::connect));
        const ConnectDto request{self(), ConnectionType::input};
        // The error keeps its kind: the dialog tells the user why by it.
        const auto fail = [this, address, port](const Error& error) {
            log(QStringLiteral("[RESPONSE/UDP] send connect (%1, port: %2)\n error = %3")
                    .arg(address, QString::number(port), error.message));
            return error;
        };
        environment_.clients().messageClient->send(
            ClientRequest::postJson(url, request.toJson()), this,
            [this, address, port, fail, done = std::move(done)](const ClientResult& result) {
                if (!result.ok()) return done(fail(result.failure().error()));
                log(QStringLiteral("[RESPONSE/TCP] send connect to (%1, port: %2) via TCP").arg(address, QString::number(port)));
                const Result<OrderedJson> json = result.response().json();
                // A body that is not JSON and one that is not a valid ConnectDto both end up as an
                // error in `answer`, so the single check below covers both.
                const Result<ConnectDto> answer = json ? ConnectDto::fromJson(*json) : Result<ConnectDto>(json.error());
                if (!answer) return done(fail(answer.error()));
                // The peer is registered before success is reported, so a caller that gets the
                // answer can count on the device being registered. If registration fails, the
                // whole connection is reported as failed.
                if (const Status registered = environment_.registerDevice(answer->device); !registered)
                    return done(fail(registered.error()));
                log(QStringLiteral("设备注册成功：") + peerText(answer->toString(), kPeerRecordLogLength));
                done(*answer);
            });
    });
}

void MulticastService::postMessage(ApiRoute route, const Device& peer, const DirectMessageEntry& entry,
                                   std::function<void(Result<ClientResponse>)> done) {
    // The entry is turned into JSON now, because the request may go out only after the identity is
    // ready, when the caller's referenced entry may no longer exist. The peer is captured by copy
    // for the same reason.
    const OrderedJson body = entry.toJson();
    targetOf(route, peer, [this, peer, body, done = std::move(done)](const QString& url) mutable {
        environment_.clients().messageClient->send(
            toKnownPeer(ClientRequest::postJson(url, body), peer), this, [this, peer, done = std::move(done)](const ClientResult& result) {
                if (result.ok()) return done(result.response());
                // Only a connection failure marks the peer as gone; for other failures the error
                // is just passed on. The mark is set before `done` runs, so the caller's reaction
                // already sees the changed state.
                if (result.failure().isConnectionFailure() && environment_.peerGone)
                    environment_.peerGone(peer);
                const QString error = result.failure().toString();
                log(QStringLiteral("[RESPONSE/UDP] send direct message %1\n error = %2").arg(peerLabel(peer), error));
                // The caller gets the failure as text only, unlike connect(), which hands on the
                // original error with its kind.
                done(Error{error});
            });
    });
}

void MulticastService::sendDirectMessage(const Device& peer, const DirectMessageEntry& entry,
                                         std::function<void(Result<ClientResponse>)> done) {
    QM_ASSERT_APP_THREAD();
    postMessage(ApiRoute::directMessage, peer, entry, std::move(done));
}

void MulticastService::syncClipboard(const Device& peer, const DirectMessageEntry& entry,
                                     std::function<void(Result<ClientResponse>)> done) {
    QM_ASSERT_APP_THREAD();
    postMessage(ApiRoute::syncClipboard, peer, entry, std::move(done));
}

void MulticastService::enableClipboardSync(const Device& peer, const Device& self, bool enable,
                                           std::function<void(bool)> done) {
    QM_ASSERT_APP_THREAD();
    OrderedJson body = OrderedJson::object();
    body["alias"] = self.alias.toStdString();
    // A device without an id sends an empty string here, not null, so the key always holds a
    // string.
    body["did"] = self.did.value_or(QString()).toStdString();
    body["clipboardEnabled"] = enable;
    // Switching off always ends with sync off for the peer on this side, whatever the peer said.
    const auto finish = [this, peer, enable, done = std::move(done)](bool allowed) {
        // When switching on, or for a peer without an id, there is nothing to store and the result
        // goes straight out. When switching off, `done` waits for the store to finish but ignores
        // its status, and still receives the peer's answer.
        if (enable || !peer.did) return done(allowed);
        environment_.enableDeviceSyncClipboard(*peer.did, false).then(this, [done, allowed](const Status&) { done(allowed); });
    };
    targetOf(ApiRoute::requestClipboardSetting, peer, [this, peer, body, finish](const QString& url) {
        ClientRequest ask = ClientRequest::postJson(url, body);
        ask.bounds = dio_bounds::waitsForPeerUser;  // the peer's user answers a question first
        environment_.clients().transferClient->send(
            toKnownPeer(std::move(ask), peer), this, [this, peer, finish](const ClientResult& result) {
                // This lambda captures by reference, so it may be called only while the response
                // handler is running. The later callback on the stored result therefore writes its
                // own log line and captures what it needs by copy.
                const auto fail = [&](const QString& error) {
                    log(QStringLiteral("[RESPONSE/UDP] send enableClipboardSync %1\n error = %2").arg(peerLabel(peer), error));
                    finish(false);
                };
                if (!result.ok()) return fail(result.failure().toString());
                const Result<OrderedJson> json = result.response().json();
                // No JSON, a value that is not an object and a missing key all become null here,
                // so the boolean check below turns each of them into the same failure.
                const OrderedJson allowed = json && json->is_object() ? json->value("allowed", OrderedJson()) : OrderedJson();
                if (!allowed.is_boolean()) return fail(QStringLiteral("the answer holds no boolean \"allowed\""));
                const bool value = allowed.get<bool>();
                // Nothing is stored from an answer with a status other than 200, or for a peer
                // without an id; the value is only passed on.
                if (result.response().status != 200 || !peer.did) return finish(value);
                // The peer's answer is stored before finish runs, and when switching off this
                // order decides the outcome. With enable false and an answer of true, true is
                // stored first, finish then overwrites it with false, and `done` receives true.
                environment_.enableDeviceSyncClipboard(*peer.did, value).then(this, [this, peer, finish, value](const Status& stored) {
                    if (!stored) {
                        log(QStringLiteral("[RESPONSE/UDP] send enableClipboardSync %1\n error = %2")
                                .arg(peerLabel(peer), stored.error().message));
                        return finish(false);
                    }
                    finish(value);
                });
            });
    });
}

}  // namespace qm

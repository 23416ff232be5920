/*
 * Builds the LAN parts on demand and wires them together with callbacks. A first send() pulls in
 * most of them: deviceFullInfo() asks for server(), which asks for nearbyDevices(), which asks for
 * multicast(). When a needed part fails, its error is returned and nothing is stored, so the next
 * call tries again. Callbacks that lead back up this chain look the part up when they run, not
 * while the chain is being made. Relayed hooks are read at each call, but the result of
 * cloudParts() is copied when the server, its routes and the send sessions are made.
 */
#include "app/lan_layer.h"

#include "app/account_layer.h"
#include "app/hook_relay.h"
#include "app/network_layer.h"
#include "app/settings_layer.h"
#include "app/start_values.h"
#include "core/account/account_notifier.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/app_paths.h"
#include "core/lan/cancel_notice.h"
#include "core/lan/direct_message_sender.h"
#include "core/lan/lan_logs.h"
#include "core/lan/message_routes.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/pending_send_list_adapter.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/random_alias.h"
#include "core/lan/scan_facade.h"
#include "core/lan/security_notifier.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/lan/send_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/net/dio_collection.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"

namespace qm {
namespace {

// What this device's own record takes from the running server, when one runs.
std::optional<OwnServerFacts> runningServerFacts(const ServerNotifier& server) {
    // None both before the first start and while the server is stopped. A server on port 8080 with
    // HTTPS and no web send gives {8080, true, false}: for web send only the presence of its state
    // counts.
    const std::optional<ServerState>& running = server.state();
    if (!running) return std::nullopt;
    return OwnServerFacts{running->port, running->https, running->webSendState.has_value()};
}

}  // namespace

// Drops the entry when no hook is set or when the hook gives no conversations. The hook is asked
// again for each entry, so the receive history can keep a pointer to this relay while the layer
// above comes and goes.
void LanLayer::TimelinesRelay::putReceiveEntry(const ReceiveHistoryEntry& entry, bool publish) {
    if (!hooks_.timelines) return;
    if (ConversationTimelines* timelines = hooks_.timelines()) timelines->putReceiveEntry(entry, publish);
}

// Only keeps the references and makes no part yet, so the four arguments must outlive this layer.
LanLayer::LanLayer(StartValues& start, SettingsLayer& settings, NetworkLayer& network, AccountLayer& account)
    : start_(start), settings_(settings), network_(network), account_(account) {}

// Members end in reverse order of declaration: deviceFullInfo_ first, then send_ and server_, then
// the routes, the device list and multicast they point into. Moving a member in the header changes
// this order.
LanLayer::~LanLayer() = default;

DiscoveryLogsNotifier& LanLayer::discoveryLogs() {
    if (!discoveryLogs_) discoveryLogs_ = std::make_unique<DiscoveryLogsNotifier>();
    return *discoveryLogs_;
}

// The server and the send sessions are both given the address of this one object, so receive and
// send progress meet in it.
ProgressNotifier& LanLayer::progress() {
    if (!progress_) progress_ = std::make_unique<ProgressNotifier>();
    return *progress_;
}

// Needs the server, running or not, because the record carries its port and protocol. Callbacks of
// multicast and of the routes call this method in turn, which works because they do so only when
// invoked; calling it directly while multicast() or server() makes its part would go round in a
// circle.
Result<DerivedNotifier<Device>*> LanLayer::deviceFullInfo() {
    if (!deviceFullInfo_) {
        const Result<DerivedNotifier<DeviceInfoResult>*> info = settings_.deviceInfo();
        if (!info) return info.error();
        const Result<SecurityNotifier*> identity = network_.security();
        if (!identity) return identity.error();
        const Result<ServerNotifier*> running = server();
        // Makes the server object without starting it. Until it runs, runningServerFacts() gives
        // none and the record is built without server facts.
        if (!running) return running.error();
        const NetworkStateNotifier* network = &network_.networkState();
        const PersistenceService* store = start_.persistence().value();  // deviceInfo needs it, so it is there
        const DerivedNotifier<DeviceInfoResult>* infoNotifier = info.value();
        const SecurityNotifier* security = identity.value();
        const ServerNotifier* serverNotifier = running.value();
        // The alias and the fingerprint are part of the record: a rename or a new TLS identity
        // rebuilds it like the addresses do.
        const Result<SettingsNotifier*> settingsNotifier = settings_.settings();
        if (!settingsNotifier) return settingsNotifier.error();
        // A source read in the builder below but left out of this list would leave the record
        // stale until another input changes. The settings are listed for the alias, which the
        // builder reads from the store.
        const std::initializer_list<const NotifierSignals*> inputs{network, infoNotifier, serverNotifier, security,
                                                                   settingsNotifier.value()};
        deviceFullInfo_ = std::make_unique<DerivedNotifier<Device>>(
            [network, infoNotifier, security, store, serverNotifier] {
                // Everything is read afresh at each rebuild through the captured pointers; no
                // value is kept from the time the notifier was made.
                return buildOwnDevice(infoNotifier->state(), network->state().localIps,
                                      runningServerFacts(*serverNotifier), security->state().certificateHash,
                                      store->getAlias());
            },
            inputs);
    }
    return deviceFullInfo_.get();
}

// The device information and the HTTP clients are checked first, because the unchecked value()
// calls below rely on both having succeeded. The environment gets callbacks instead of values, so
// the service sees current settings, addresses and identity although it is made once.
Result<MulticastService*> LanLayer::multicast() {
    if (!multicast_) {
        const Result<DerivedNotifier<DeviceInfoResult>*> info = settings_.deviceInfo();
        if (!info) return info.error();
        const Result<DioProvider*> clients = network_.dio();
        if (!clients) return clients.error();
        SettingsNotifier* settingsNotifier = settings_.settings().value();  // deviceInfo needs it, so it is there
        const DioProvider* dioProvider = clients.value();
        SecurityNotifier* identity = network_.security().value();  // dio needs it, so it is there
        PersistenceService* store = start_.persistence().value();  // deviceInfo needs it, so it is there
        DiscoveryLogsNotifier& log = discoveryLogs();
        NetworkStateNotifier& network = network_.networkState();
        MulticastEnvironment environment;
        environment.settings = [settingsNotifier] { return settingsNotifier->state(); };
        // Goes through the full record, so asking for the alias can make the server on first use.
        // If the record cannot be made, the alias is empty.
        environment.alias = [this] {
            const Result<DerivedNotifier<Device>*> self = deviceFullInfo();
            return self ? self.value()->state().alias : QString();
        };
        environment.fingerprint = [identity] { return identity->state().certificateHash; };
        // Looks at server_ directly instead of calling server(), so that the question does not
        // make one. No server object and a stopped server give the same answer, none.
        environment.runningServer = [this]() -> std::optional<OwnServerFacts> {
            return server_ ? runningServerFacts(*server_) : std::nullopt;
        };
        environment.localIps = [&network] { return network.state().localIps; };
        // The written return type matters: without it the lambda would deduce a plain value and
        // return a copy of the collection.
        environment.clients = [dioProvider]() -> const DioCollection& { return dioProvider->collection(); };
        // security() waits for the secrets first, so the identity and the clients that present it
        // are in place when these run.
        environment.whenIdentityReady = [store](QObject* receiver, std::function<void()> fn) {
            store->whenSecretsLoaded(receiver, std::move(fn));
        };
        environment.discoveryLog = [&log](const QString& line) { log.addLog(line); };
        // Makes the device list when there is none yet, whereas the two callbacks below only look
        // at an existing one. An unknown list therefore means an unknown device, and a peer that
        // leaves is then ignored.
        environment.registerDevice = [this](const Device& device) { return registerNearbyDevice(device); };
        environment.knownDevice = [this](const Device& device) { return nearbyDevices_ && nearbyDevices_->knows(device); };
        environment.peerGone = [this](const Device& device) { markNearbyDeviceGone(device); };
        // The relay keeps a reference to the member of clipboard_. setClipboardHooks() assigns
        // into that same object, so a hook set after this point is called, and while it is empty
        // the answer is a ready default Status.
        environment.enableDeviceSyncClipboard = relay(clipboard_.enableDeviceSyncClipboard, [] { return ready(Status()); });
        environment.sockets = start_.multicastSockets();
        const DerivedNotifier<DeviceInfoResult>* infoNotifier = info.value();
        // Starts with the device information as it is now; later changes arrive through the watch
        // below.
        multicast_ = std::make_unique<MulticastService>(std::move(environment), infoNotifier->state());
        MulticastService* service = multicast_.get();
        // The one service stands for the one a change of the device information would build anew,
        // so the listener it runs is bound once for the process.
        infoNotifier->watch(service, [service](const DeviceInfoResult& changed) { service->setDeviceInfo(changed); });
        // A change of this device's addresses is announced at once; before the TLS identity is
        // there nothing is announced (its fingerprint names this device), and the listener
        // announces once it starts.
        connect(&network, &NetworkStateNotifier::announcementNeeded, service, [service, store] {
            if (store->secretsLoaded()) service->sendAnnouncement();
        });
    }
    return multicast_.get();
}

// multicast() has to succeed first: it needs the clients, the identity and the store, so the
// value() calls below can rely on them. Client and fingerprint are fetched at each call, not fixed
// here.
Result<NearbyDevicesNotifier*> LanLayer::nearbyDevices() {
    if (!nearbyDevices_) {
        const Result<MulticastService*> service = multicast();
        if (!service) return service.error();
        DiscoveryLogsNotifier& log = discoveryLogs();
        NearbyDiscovery discovery;
        discovery.discoveryClient = [clients = network_.dio().value()] { return clients->collection().discoveryClient; };  // multicast needs dio
        discovery.fingerprint = [identity = network_.security().value()] { return identity->state().certificateHash; };
        discovery.multicast = service.value();
        discovery.discoveryLog = [&log](const QString& line) { log.addLog(line); };
        nearbyDevices_ = std::make_unique<NearbyDevicesNotifier>(*start_.persistence().value(), std::move(discovery));
    }
    return nearbyDevices_.get();
}

// Does not make the list, which is why it can be const and cannot fail: no list and an unlisted
// `did` both give none.
std::optional<Device> LanLayer::knownDevice(const QString& did) const {
    return nearbyDevices_ ? nearbyDevices_->getByDid(did) : std::nullopt;
}

// Without the hook all three pointers are null. Callers copy the pointers once, so setCloudHooks()
// has to come before the first server() or send() for those to get the cloud's parts.
LanCloudParts LanLayer::cloudParts() { return cloud_.parts ? cloud_.parts() : LanCloudParts{}; }

// Makes the server but does not start it; restartServerFromSettings() does that. The device list
// comes first, since its success covers the settings, device information, identity and clients
// taken unchecked below. The receive history is the other part that can stop the making; a missing
// account does not.
Result<ServerNotifier*> LanLayer::server() {
    if (!server_) {
        const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
        if (!nearby) return nearby.error();
        SettingsNotifier* settingsNotifier = settings_.settings().value();  // nearbyDevices needs these
        const DerivedNotifier<DeviceInfoResult>* info = settings_.deviceInfo().value();
        SecurityNotifier* identity = network_.security().value();
        DiscoveryLogsNotifier& log = discoveryLogs();
        const Result<ReceiveHistoryNotifier*> history = receiveHistory();
        if (!history) return history.error();
        ReceiveServices services;
        services.settings = [settingsNotifier] { return settingsNotifier->state(); };
        services.deviceInfo = [info] { return info->state(); };
        services.localIps = [network = &network_.networkState()] { return network->state().localIps; };
        // The device card depends on two sources, so `changed` is connected to both: copied for
        // the first and moved into the second. Both connections end with `context`.
        services.watchDeviceCard = [info, network = &network_.networkState()](QObject* context, std::function<void()> changed) {
            QObject::connect(info, &NotifierSignals::changed, context, changed);
            QObject::connect(network, &NotifierSignals::changed, context, std::move(changed));
        };
        services.securityContext = [identity] { return identity->state(); };
        services.randomAlias = [] { return generateRandomAlias(); };
        services.discoveryLog = [&log](const QString& line) { log.addLog(line); };
        services.notifySenderCancel = [this, clients = network_.dio().value()](const Device& sender, const QString& sessionId) {
            sendCancelNotice(clients->collection(), this, sender, sessionId);
        };
        // No send session exists before the first send: then there is none to cancel.
        services.cancelSendSessionByReceiver = [this](const QString& remoteSessionId, const QString& peerAddress) {
            // Gives false when there are no send sessions, and does not make them: send() itself
            // needs this server.
            return send_ && send_->cancelSessionByRemote(remoteSessionId, peerAddress);
        };
        services.tellUser = [this](const QString& text) { account_.showToast(text); };
        services.progress = &progress();
        services.receiveHistory = history.value();
        services.nearbyDevices = nearby.value();
        // The slots' addresses are given, not the screens themselves, so installTransferScreens()
        // may come before or after the server is made.
        services.screens = &receiveScreens_;
        services.window = &window_;
        // The server gets only a raw pointer, so the routes are stored in the layer first.
        // messageRoutes_ is declared before server_ and therefore outlives it.
        messageRoutes_ = makeMessageRoutes();
        services.messageRoutes = messageRoutes_.get();
        // The account is optional: on an error `user` keeps its default and the server is still
        // made.
        if (const Result<AccountNotifier*> user = account_.account(); user) services.user = user.value();
        const LanCloudParts cloud = cloudParts();
        services.cloudDevices = cloud.cloudDevices;
        services.fileMessages = cloud.fileMessages;
        services.messages = cloud.messages;
        server_ = std::make_unique<ServerNotifier>(std::move(services));
    }
    return server_.get();
}

// Makes the device list if needed, because a device heard of has to be stored somewhere; the error
// of that making goes back to the caller.
Status LanLayer::registerNearbyDevice(const Device& device) {
    const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
    if (!nearby) return nearby.error();
    return nearby.value()->registerDevice(device);
}

// Without a list there is nothing to mark, so none is made for it.
void LanLayer::markNearbyDeviceGone(const Device& device) {
    if (nearbyDevices_) nearbyDevices_->markOffline(device);
}

// Called from server() while server_ is still empty, so nothing here may ask for the server at
// once; callbacks that need it look it up when they run. The relayed hooks may be set or taken
// back later: copyToClipboard answers false before setClipboardHooks(), and the same function
// calls the real hook afterwards.
std::unique_ptr<MessageRoutes> LanLayer::makeMessageRoutes() {
    MessageRouteServices services;
    services.copyToClipboard = relay(clipboard_.copyToClipboard, [] { return ready(false); });
    services.handleReceiveClipboardMessage = relay(clipboard_.handleReceiveClipboardMessage, [] { return ready(Status()); });
    services.addDirectMessage = relay(cloud_.addDirectMessage, [] { return ready(Status()); });
    services.isDeviceDidClipboardEnabled = relay(clipboard_.isDeviceDidClipboardEnabled, [] { return ready(false); });
    services.enableDeviceSyncClipboard = relay(clipboard_.enableDeviceSyncClipboard, [] { return ready(Status()); });
    // Settings that cannot be read count as sync switched off.
    services.autoSyncClipboard = [this] {
        const Result<SettingsNotifier*> s = settings_.settings();
        return s && s.value()->state().autoSyncClipboard;
    };
    services.registerDevice = [this](const Device& device) { return registerNearbyDevice(device); };
    // An empty Device stands for a record that cannot be made, so the routes get no error from
    // here.
    services.ownDevice = [this] {
        const Result<DerivedNotifier<Device>*> self = deviceFullInfo();
        return self ? self.value()->state() : Device();
    };
    services.nearbyDevice = [this](const QString& did) { return knownDevice(did); };
    // False in three cases: no server made, none running, or one running without HTTPS.
    services.serverHttps = [this] { return server_ && server_->state() && server_->state()->https; };
    // Without a screen to ask on, a pairing request is refused.
    services.askPermission = relay(clipboard_.askPermission, [] { return ready(false); });
    // User and messages are taken now, unlike the relays above, and stay as they are for the life
    // of the routes.
    if (const Result<AccountNotifier*> user = account_.account(); user) services.user = user.value();
    services.messages = cloudParts().messages;
    return std::make_unique<MessageRoutes>(std::move(services));
}

Result<ScanFacade*> LanLayer::scan() {
    if (!scan_) {
        const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
        if (!nearby) return nearby.error();
        SettingsNotifier* settingsNotifier = settings_.settings().value();  // nearbyDevices needs it
        // Works on the same device list as multicast discovery. The settings and local addresses
        // are read at each call, so a scan sees the network as it is then.
        scan_ = std::make_unique<ScanFacade>(
            *nearby.value(), [settingsNotifier] { return settingsNotifier->state(); },
            [network = &network_.networkState()] { return network->state().localIps; });
    }
    return scan_.get();
}

// The settings come first because the stored list is read through the persistence service, whose
// value() is taken unchecked. A stored entry that cannot be decoded returns its error and leaves
// no history, so a later call reads the list again.
Result<SendHistoryNotifier*> LanLayer::sendHistory() {
    if (!sendHistory_) {
        const Result<SettingsNotifier*> settingsNotifier = settings_.settings();
        if (!settingsNotifier) return settingsNotifier.error();
        SettingsNotifier* s = settingsNotifier.value();
        Result<std::vector<SendHistoryEntry>> stored = readSendHistory(start_.persistence().value()->getSendHistory());
        if (!stored) return stored.error();
        // The conversations are made with the history, so that they see its first entry.
        if (cloud_.timelines) cloud_.timelines();
        // saveToHistory is asked through the callback, so switching the setting takes effect
        // without making the history anew. New entries go to the conversations through the relay
        // and are dropped while the cloud layer has set no hook.
        sendHistory_ = std::make_unique<SendHistoryNotifier>(
            [s] { return s->state().saveToHistory; }, MessageEntityDao(start_.database()),
            relay(cloud_.putSendEntry, [] {}), std::move(stored).value());
    }
    return sendHistory_.get();
}

// Mirrors sendHistory(), except that entries reach the conversations through timelines_ instead of
// a relayed function.
Result<ReceiveHistoryNotifier*> LanLayer::receiveHistory() {
    if (!receiveHistory_) {
        const Result<SettingsNotifier*> settingsNotifier = settings_.settings();
        if (!settingsNotifier) return settingsNotifier.error();
        SettingsNotifier* s = settingsNotifier.value();
        Result<std::vector<ReceiveHistoryEntry>> stored = readReceiveHistory(start_.persistence().value()->getReceiveHistory());
        if (!stored) return stored.error();
        // Called for its effect of making the conversations; the returned pointer is not used, as
        // timelines_ asks the hook again for each entry.
        if (cloud_.timelines) cloud_.timelines();
        receiveHistory_ = std::make_unique<ReceiveHistoryNotifier>([s] { return s->state().saveToHistory; },
                                                                   MessageEntityDao(start_.database()), &timelines_,
                                                                   std::move(stored).value());
    }
    return receiveHistory_.get();
}

// Cannot fail, unlike the histories: it needs only the database and the support directory.
SelectedSendingFilesNotifier& LanLayer::selectedSendingFiles() {
    if (!selectedSendingFiles_)
        selectedSendingFiles_ = std::make_unique<SelectedSendingFilesNotifier>(start_.database(), appSupportDir());
    return *selectedSendingFiles_;
}

// The adapter is made over the same list that send() takes as its selection, so what is added
// through either is one set of files.
const std::shared_ptr<PendingSendList>& LanLayer::pendingSendList() {
    if (!pendingSendList_) pendingSendList_ = std::make_shared<PendingSendListAdapter>(selectedSendingFiles());
    return pendingSendList_;
}

ApkProvider& LanLayer::installedApps() {
    if (!installedApps_) installedApps_ = std::make_unique<ApkProvider>(start_.installedApps());
    return *installedApps_;
}

// The full record comes first: it brings up the server and with it the clients and settings taken
// unchecked below. The first call can therefore do much work and return an error from any part of
// that chain.
Result<SendNotifier*> LanLayer::send() {
    if (!send_) {
        const Result<DerivedNotifier<Device>*> self = deviceFullInfo();
        if (!self) return self.error();
        const Result<SendHistoryNotifier*> history = sendHistory();
        if (!history) return history.error();
        const DerivedNotifier<Device>* own = self.value();
        const DioProvider* clients = network_.dio().value();  // deviceFullInfo needs the server, which needs them
        const SettingsNotifier* settingsNotifier = settings_.settings().value();
        SendServices services;
        services.ownDevice = [own] { return own->state(); };
        services.clients = [clients] { return clients->collection(); };
        services.sendMode = [settingsNotifier] { return settingsNotifier->state().sendMode; };
        // Sessions report a peer that cannot be reached any more to the device list, if there is
        // one.
        services.peerGone = [this](const Device& device) { markNearbyDeviceGone(device); };
        services.progress = &progress();
        services.history = history.value();
        services.selection = &selectedSendingFiles();
        services.screens = &sendScreens_;
        // As for the server, a missing account leaves `user` at its default and sending is still
        // set up.
        if (const Result<AccountNotifier*> user = account_.account(); user) services.user = user.value();
        const LanCloudParts cloud = cloudParts();
        services.cloudDevices = cloud.cloudDevices;
        services.fileMessages = cloud.fileMessages;
        services.messages = cloud.messages;
        send_ = std::make_unique<SendNotifier>(std::move(services));
    }
    return send_.get();
}

// Sends over the one multicast service, which is declared before the sender in the header and so
// outlives it.
Result<DirectMessageSender*> LanLayer::directMessageSender() {
    if (!directMessageSender_) {
        const Result<MulticastService*> service = multicast();
        if (!service) return service.error();
        directMessageSender_ = std::make_unique<MulticastDirectMessageSender>(*service.value());
    }
    return directMessageSender_.get();
}

// Fills the slots whose addresses the server and the send sessions hold, so neither has to be made
// again for new screens.
void LanLayer::installTransferScreens(ReceiveScreens* receive, SendScreens* send, WindowControl* window) {
    receiveScreens_.install(receive);
    sendScreens_.install(send);
    window_.install(window);
}

// Runs at once and expects the secrets to be there already; the overload with `done` waits for
// them. Only success or error is passed on: the server state in the result is dropped, and an
// empty one without an error still counts as success.
Status LanLayer::restartServerFromSettings() {
    const Result<ServerNotifier*> running = server();
    if (!running) return running.error();
    // The server thread answers /info from its first moment on, before the event loop turns for
    // the first look at the addresses: it is taken now, so that the first answers show them.
    network_.networkState().runChangeCheck();
    const Result<std::optional<ServerState>> restarted = running.value()->restartServerFromSettings();
    if (!restarted) return restarted.error();
    return {};
}

// `done` is called before this returns when the store or the identity cannot be had; otherwise it
// is called from the secrets callback with the outcome of the restart. A caller must be ready for
// both.
void LanLayer::restartServerFromSettings(std::function<void(Status)> done) {
    const Result<PersistenceService*> store = start_.persistence();
    if (!store) return done(store.error());
    // The identity takes over the keyring's stored one before the server reads it: its own wait
    // is set up first, so it is answered first.
    if (const Result<SecurityNotifier*> identity = network_.security(); !identity) return done(identity.error());
    // The call without arguments picks the overload that returns a Status, so this does not wait a
    // second time. `this` is the receiver, and `done` is moved in because the wait may outlast
    // this call.
    store.value()->whenSecretsLoaded(this, [this, done = std::move(done)] { done(restartServerFromSettings()); });
}

// Goes through the device list instead of multicast() directly, so the list exists before the
// first announcement is heard. The Status covers the making of the list only, not the listening
// itself.
Status LanLayer::startMulticastListener() {
    const Result<NearbyDevicesNotifier*> nearby = nearbyDevices();
    if (!nearby) return nearby.error();
    nearby.value()->startMulticastListener();
    return {};
}

}  // namespace qm

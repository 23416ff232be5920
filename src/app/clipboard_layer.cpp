/*
 * Builds clipboard sync on first use and ties it to the LAN layer in both directions. Incoming
 * traffic arrives through the hooks set in the constructor; outgoing copies leave through the
 * callbacks that clipboard() gives its notifier. Both sides look up the other layers at call time,
 * so a setting or service that is missing now may be there at the next call. The destructor undoes
 * the registrations, because the callbacks point into this layer.
 */
#include "app/clipboard_layer.h"

#include "app/lan_layer.h"
#include "app/settings_layer.h"
#include "app/start_values.h"
#include "core/clipboard/clipboard_history_notifier.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/clipboard/clipboard_receive.h"
#include "core/clipboard/device_setting_notifier.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "ui/window/gui_clipboard.h"

namespace qm {

ClipboardLayer::ClipboardLayer(StartValues& start, SettingsLayer& settings, LanLayer& lan)
    : start_(start), settings_(settings), lan_(lan) {
    LanClipboardHooks hooks;
    // The copy finishes at once; ready() only wraps its result in the future that the hook must
    // return. The first such call also builds the notifier.
    hooks.copyToClipboard = [this](const QString& text, bool keepWatching) { return ready(clipboard().copy(text, keepWatching)); };
    hooks.handleReceiveClipboardMessage = [this](const DirectMessageEntry& entry) {
        return handleReceiveClipboardMessage(clipboard(), clipboardHistory(), entry);
    };
    hooks.isDeviceDidClipboardEnabled = [this](const std::optional<QString>& did) {
        return deviceSettings().isDeviceDidClipboardEnabled(did);
    };
    hooks.enableDeviceSyncClipboard = [this](const QString& did, bool allowed) {
        return deviceSettings().enableDeviceSyncClipboard(did, allowed);
    };
    hooks.askPermission = [this](const QString& title, const QString& text) {
        if (!screens_.askPermission) return ready(false);
        return screens_.askPermission(title, text);
    };
    lan_.setClipboardHooks(std::move(hooks));
}

// systemClipboard_ exists only once clipboard() has run, so a layer whose clipboard was never used
// leaves the store's callback alone.
ClipboardLayer::~ClipboardLayer() {
    // The hooks capture this layer, and the LAN layer lives on after it, so they are replaced with
    // empty ones first.
    lan_.setClipboardHooks({});
    // The settings store may outlive this layer; it must not start a watcher that is gone.
    if (const Result<PersistenceService*> store = start_.persistence(); systemClipboard_ && store)
        store.value()->setAutoSyncClipboardChanged({});
}

DeviceSettingNotifier& ClipboardLayer::deviceSettings() {
    if (!deviceSettings_) deviceSettings_ = std::make_unique<DeviceSettingNotifier>(start_.database());
    return *deviceSettings_;
}

ClipboardHistoryNotifier& ClipboardLayer::clipboardHistory() {
    if (!clipboardHistory_) clipboardHistory_ = std::make_unique<ClipboardHistoryNotifier>(start_.database());
    return *clipboardHistory_;
}

ClipboardNotifier& ClipboardLayer::clipboard() {
    if (!clipboard_) {
        // One object fills two roles below: the watcher that reports changes and the system
        // clipboard that is written to.
        systemClipboard_ = std::make_unique<GuiClipboard>();
        ClipboardSyncServices sync;
        sync.watcher = systemClipboard_.get();
        sync.system = systemClipboard_.get();
        sync.autoSyncClipboard = [this] {
            const Result<SettingsNotifier*> s = settings_.settings();
            return s && s.value()->state().autoSyncClipboard;
        };
        sync.ownDevice = [this]() -> std::optional<Device> {
            const Result<DerivedNotifier<Device>*> self = lan_.deviceFullInfo();
            if (!self) return std::nullopt;
            return self.value()->state();
        };
        sync.devices = [this] {
            const Result<NearbyDevicesNotifier*> nearby = lan_.nearbyDevices();
            // No LAN layer means an empty list, so there is no peer to send to, and this is not
            // reported as an error.
            return nearby ? nearby.value()->getDevices() : std::vector<Device>();
        };
        sync.isDeviceDidClipboardEnabled = [this](const std::optional<QString>& did) {
            return deviceSettings().isDeviceDidClipboardEnabled(did);
        };
        sync.syncClipboard = [this](const Device& peer, const DirectMessageEntry& message,
                                    std::function<void(Result<ClientResponse>)> done) {
            const Result<MulticastService*> service = lan_.multicast();
            // `done` is called on this path too, so a sender waiting for the answer is not left
            // hanging.
            if (!service) return done(service.error());
            service.value()->syncClipboard(peer, message, std::move(done));
        };
        sync.showToast = [this](const QString& text) {
            if (screens_.showToast) screens_.showToast(text);
        };
        // The list is passed as a function, which puts off the LAN lookup until a list is needed.
        clipboard_ = std::make_unique<ClipboardNotifier>([this]() -> PendingSendList& { return *lan_.pendingSendList(); },
                                                         std::move(sync));
        if (const Result<PersistenceService*> store = start_.persistence(); store) {
            // Holds the bare watcher pointer and lets the setting start or stop it while the
            // program runs.
            store.value()->setAutoSyncClipboardChanged([watcher = systemClipboard_.get()](bool on) {
                if (on) watcher->start();
                else watcher->stop();
            });
        }
        // Runs last, when clipboard_ is already set: a callback that reaches clipboard() during
        // init() gets this object instead of building a second one.
        clipboard_->init();
    }
    return *clipboard_;
}

}  // namespace qm

/*
 * Answers the device list items' questions and carries out their actions by forwarding them to the
 * notifiers and callbacks in parts_. Optional parts are tested where they are used, and a missing
 * one gives a plain answer: false, no value, an empty connection or no action. The nearby,
 * multicast and self parts are used without a test, so they must be set and stay alive while this
 * object is in use.
 */
#include "ui/connections/lan_device_list_services.h"

#include "core/clipboard/device_setting_notifier.h"
#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"

namespace qm {
namespace {

const Logger lanDeviceListServicesLog(QStringLiteral("DeviceListServices"));

}  // namespace

std::optional<bool> LanDeviceListServices::clipboardSettingOf(const QString& did) const {
    if (!parts_.deviceSettings) return std::nullopt;
    return parts_.deviceSettings->cachedSetting(did);
}

bool LanDeviceListServices::clipboardSyncSwitchedOn() const { return parts_.settings && parts_.settings->state().autoSyncClipboard; }

QMetaObject::Connection LanDeviceListServices::watchClipboardSettings(const QObject* context, std::function<void()> changed) {
    // `changed` is copied here because the watch on the device settings below moves it away.
    if (parts_.settings) parts_.settings->watch(context, [changed](const SettingsState&) { changed(); });
    if (!parts_.deviceSettings) return {};
    return parts_.deviceSettings->watch(context, [changed = std::move(changed)](const DeviceSettings&) { changed(); });
}

void LanDeviceListServices::isDeviceDidClipboardEnabled(const QString& did, std::function<void(bool)> answer) {
    // Without the notifier the answer comes before this method returns, so a caller must not count
    // on a later call.
    if (!parts_.deviceSettings) return answer(false);
    parts_.deviceSettings->isDeviceDidClipboardEnabled(did).then(parts_.deviceSettings, std::move(answer));
}

QSet<QString> LanDeviceListServices::onlineFingerprints() const { return parts_.nearby->state().onlineFPs; }

bool LanDeviceListServices::isMyDevice(const Device& device) const {
    // Signed out, no device counts as the user's own, even if the cloud list still holds some.
    if (!parts_.user || !parts_.user->isLogined() || !parts_.cloudDevices) return false;
    return device.did && parts_.cloudDevices->hasCloudDevice(*device.did);
}

std::optional<Device> LanDeviceListServices::getParcelnetDevice(const QString& did) const {
    // When the cloud list exists its answer is returned as it is; the nearby list is asked only in
    // its absence.
    if (parts_.cloudDevices) return parts_.cloudDevices->getParcelnetDevice(did);
    return parts_.nearby->getByDid(did);
}

void LanDeviceListServices::removeCloudDevice(const QString& did) {
    if (parts_.cloudDevices) parts_.cloudDevices->removeDevice(did);
}

Device LanDeviceListServices::thisDevice() const { return parts_.self->state(); }

void LanDeviceListServices::enableClipboardSync(const Device& peer, const Device& self, bool enable,
                                                std::function<void(bool)> done) {
    // The service records the answer in the agreements, which the items watch.
    parts_.multicast->enableClipboardSync(peer, self, enable, std::move(done));
}

void LanDeviceListServices::removeNearbyDevice(const Device& device) {
    // A failed removal is logged and goes no further, as the method has no way to report it to the
    // caller.
    if (const Status removed = parts_.nearby->removeDevice(device); !removed.ok()) {
        lanDeviceListServicesLog.warning(QStringLiteral("cannot forget ") + peerText(device.alias), removed.error().message);
    }
}

void LanDeviceListServices::removeByChatDevice(const Device& device, bool deleteFiles) {
    if (parts_.removeByChatDevice) parts_.removeByChatDevice(device, deleteFiles);
}

void LanDeviceListServices::kickOffDevice(const QString& did, std::function<void(KickOffAnswer)> done) {
    if (parts_.kickOffDevice) {
        // `done` is moved away here, so the return below keeps the fallback from calling an
        // emptied function.
        parts_.kickOffDevice(did, std::move(done));
        return;
    }
    done({-1, QStringLiteral("no account service")});
}

std::optional<DeleteResult> LanDeviceListServices::showDeleteMsgAlertDialog(QWidget* parent, const QString& text,
                                                                            bool withCheckBox) {
    // Without conversations there is nothing to clear.
    if (!parts_.confirmDelete) return std::nullopt;
    return parts_.confirmDelete(parent, text, withCheckBox);
}

}  // namespace qm

#include "ui/connections/lan_device_list_services.h"

#include "core/db/device_setting_dao.h"
#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/lan/multicast_service.h"
#include "core/lan/nearby_devices_notifier.h"

namespace qm {
namespace {

const Logger log(QStringLiteral("DeviceListServices"));

}  // namespace

std::optional<bool> LanDeviceListServices::clipboardSettingOf(const QString& did) const {
    if (const auto known = clipboardFlags_.constFind(did); known != clipboardFlags_.cend()) return *known;
    if (parts_.database && !did.isEmpty() && !reading_.contains(did)) {
        // Read once; the items hear of the stored flag through the watch.
        reading_.insert(did);
        auto* self = const_cast<LanDeviceListServices*>(this);
        DeviceSettingDao(*parts_.database).getByDid(did).then(&flagsChanged_, [self, did](auto stored) {
            self->reading_.remove(did);
            if (!stored) {
                log.warning(QStringLiteral("cannot read the clipboard setting of ") + peerText(did), stored.error().message);
                return;
            }
            self->remember(did, stored.value() && stored.value()->enableClipboardSync);
        });
    }
    return std::nullopt;
}

QMetaObject::Connection LanDeviceListServices::watchClipboardSettings(const QObject* context, std::function<void()> changed) {
    return QObject::connect(&flagsChanged_, &NotifierSignals::changed, context, std::move(changed));
}

void LanDeviceListServices::isDeviceDidClipboardEnabled(const QString& did, std::function<void(bool)> answer) {
    if (const auto known = clipboardFlags_.constFind(did); known != clipboardFlags_.cend()) {
        answer(*known);
        return;
    }
    if (!parts_.database || did.isEmpty()) {
        answer(false);
        return;
    }
    DeviceSettingDao(*parts_.database).getByDid(did).then(&flagsChanged_, [answer = std::move(answer)](auto stored) {
        answer(stored && stored.value() && stored.value()->enableClipboardSync);
    });
}

void LanDeviceListServices::remember(const QString& did, bool enabled) {
    const auto known = clipboardFlags_.constFind(did);
    if (known != clipboardFlags_.cend() && *known == enabled) return;
    clipboardFlags_.insert(did, enabled);
    emit flagsChanged_.changed();
}

QSet<QString> LanDeviceListServices::onlineFingerprints() const { return parts_.nearby->state().onlineFPs; }

bool LanDeviceListServices::isMyDevice(const Device& device) const {
    if (!parts_.user || !parts_.user->isLogined() || !parts_.cloudDevices) return false;
    return device.did && parts_.cloudDevices->hasCloudDevice(*device.did);
}

std::optional<Device> LanDeviceListServices::getParcelnetDevice(const QString& did) const {
    if (parts_.cloudDevices) return parts_.cloudDevices->getParcelnetDevice(did);
    return parts_.nearby->getByDid(did);
}

void LanDeviceListServices::removeCloudDevice(const QString& did) {
    if (parts_.cloudDevices) parts_.cloudDevices->removeDevice(did);
}

Device LanDeviceListServices::thisDevice() const { return parts_.self->state(); }

void LanDeviceListServices::enableClipboardSync(const Device& peer, const Device& self, bool enable,
                                                std::function<void(bool)> done) {
    const QString did = peer.did.value_or(QString());
    parts_.multicast->enableClipboardSync(peer, self, enable, [this, did, done = std::move(done)](bool allowed) {
        if (!did.isEmpty()) remember(did, allowed);
        done(allowed);
    });
}

void LanDeviceListServices::removeNearbyDevice(const Device& device) {
    if (const Status removed = parts_.nearby->removeDevice(device); !removed.ok()) {
        log.warning(QStringLiteral("cannot forget ") + peerText(device.alias), removed.error().message);
    }
}

void LanDeviceListServices::removeByChatDevice(const Device& device, bool deleteFiles) {
    if (parts_.removeByChatDevice) parts_.removeByChatDevice(device, deleteFiles);
}

void LanDeviceListServices::kickOffDevice(const QString& did, std::function<void(KickOffAnswer)> done) {
    if (parts_.kickOffDevice) {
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

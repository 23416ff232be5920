/*
 * Turns events about a user's devices into messages and hands one JSON text per receiving device
 * to the notify_ callback. A presence change is first checked against the store; notifyDeviceEvent
 * then picks the receivers among the user's valid devices and fills one notice, which
 * notifyDevices addresses to each of them.
 */
#include "standin/backend_service.h"

#include "core/cloud/im_msg_handler.h"
#include "core/cloud/im_provider.h"

#include <QUuid>

namespace qm::standin {

void BackendService::notifyDevices(qint64 userId, const QStringList& dids, const MessageRow& notice) {
    if (!notify_) return;
    for (const QString& did : dids) {
        const OrderedJson json{{"msgId", toJsonText(notice.msgId)},
                               {"msgType", notice.msgType},
                               {"sourceType", 0},
                               {"msgData", toJsonText(notice.msgData)},
                               {"timestamp", notice.createTime},
                               {"senderDeviceId", toJsonText(notice.senderDeviceId)},
                               {"receiverDeviceId", toJsonText(did)},
                               {"chatSearchKey", toJsonText(notice.chatSearchKey)}};
        notify_(ImProviderNotifier::genImUserId(userId, did), QString::fromStdString(json.dump()));
    }
}

void BackendService::notifyDeviceEvent(qint64 msgType, const CloudDevice& device, bool toItself) {
    QStringList receivers;
    for (const DeviceRow& row : store_.devices(device.userId)) {
        if (row.valid && (toItself || row.device.did != device.did)) receivers << row.device.did;
    }
    // A device that the store does not list as valid is still told about itself; the check keeps
    // one already in the list from being told twice.
    if (toItself && !receivers.contains(device.did)) receivers << device.did;
    const MessageRow notice{QUuid::createUuid().toString(QUuid::WithoutBraces),
                            msgType,
                            QString::fromStdString(listedDevice(device).dump()),
                            clock_(),
                            device.did,
                            QString(),
                            QStringLiteral("all")};
    notifyDevices(device.userId, receivers, notice);
}

void BackendService::relayPresenceChanged(const QString& imUserId, bool online) {
    // A messaging id is "<user id>-<device id>", the form the devices log in with.
    const qsizetype dash = imUserId.indexOf(QLatin1Char('-'));
    bool isNumber = false;
    // "42-abc" gives user 42 and device "abc"; a later dash stays in the device id. With no dash,
    // or one in front, isNumber stays false and the change is dropped.
    const qint64 userId = dash > 0 ? QStringView(imUserId).left(dash).toLongLong(&isNumber) : 0;
    if (!isNumber) return;
    const std::optional<DeviceRow> row = store_.device(userId, imUserId.mid(dash + 1));
    // A device signed out or removed was told about when that happened.
    if (!row || !row->valid) return;
    notifyDeviceEvent(online ? imkind::kDeviceOnline : imkind::kDeviceOffline, row->device, false);
}

}  // namespace qm::standin

/*
 * Serves the routes that register, list, unregister, kick off and check the devices of a user.
 * Each device is a row in the store, found by user id and `did`, and its `valid` flag tells a
 * signed-in device from one that was kicked off. Register, unregister and kickoff change the store
 * first and then announce the change through notifyDeviceEvent. Kicking off keeps the row,
 * unregistering removes it, and registering again makes a kicked-off row valid.
 */
#include "standin/backend_service.h"

#include "core/cloud/cloud_device.h"
#include "core/cloud/im_provider.h"
#include "core/foundation/device.h"

#include <QUuid>

namespace qm::standin {
namespace {

constexpr qint64 kDeviceOnline = 1000;
constexpr qint64 kDeviceOffline = 1001;
constexpr qint64 kDeviceKickedOff = 1002;

// A missing field and one that is not text both read as empty, so these fields cannot make a
// request fail.
QString textField(const OrderedJson& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? fromJsonText(*it) : QString();
}

// The device as registered, in the form of the LAN record, with every address it named (null
// for none) and the messaging signature.
OrderedJson registration(const DeviceRow& row) {
    OrderedJson json = row.device.toJson();
    json.erase("id");
    json.erase("userId");
    const QString& allIps = row.device.allIps;
    const QStringList addresses = Device::toIPList(allIps);
    // Both an empty text and the placeholder "-" mean that no address was named, and the reply
    // then carries null. Otherwise the addresses are split and joined again with plain commas.
    const bool named = !allIps.isEmpty() && allIps != QStringLiteral("-");
    json["allIps"] = named ? OrderedJson(toJsonText(addresses.join(QLatin1Char(',')))) : OrderedJson(nullptr);
    json["token"] = toJsonText(row.imToken);
    return json;
}

}  // namespace

// A device that reported no model is listed with none, as the real backend lists it.
OrderedJson listedDevice(const CloudDevice& device) {
    OrderedJson json = device.toJson();
    if (device.deviceModel.isEmpty()) json["deviceModel"] = nullptr;
    return json;
}

void BackendService::addDeviceRoutes(HttpRouter& router) {
    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/device/register"), [this](const Call& call) {
        // The request check lets a null body through, so it is refused here. Writing "allIps"
        // below would otherwise turn null into an object, and would throw for other kinds of JSON.
        if (!call.body.is_object()) return badRequest(QStringLiteral("the device is missing"));
        // The program registers without addresses: "allIps" comes as the text "-", not as a list.
        OrderedJson sentDevice = call.body;
        // Cleared only in the copy used for parsing; the text as sent is read from call.body
        // further down.
        sentDevice["allIps"] = nullptr;
        const Result<Device> device = Device::fromJson(sentDevice);
        if (!device.ok()) return badRequest(device.error().message);
        const QString did = device->did.value_or(QString()).trimmed();
        if (did.isEmpty()) return badRequest(QStringLiteral("the device has no id"));

        const std::optional<DeviceRow> known = store_.device(call.userId, did);
        // A device that is already valid keeps its seat and may register again at the limit. With
        // a maximum of 3 and 3 valid devices, it passes, while a new or kicked-off device is
        // refused.
        const bool takesASeat = !known || !known->valid;
        if (takesASeat && store_.validDeviceCount(call.userId) >= settings_.maxDevices) {
            return envelope(Code::tooManyDevices,
                            QStringLiteral("at most %1 devices may be signed in at once").arg(settings_.maxDevices));
        }
        // Writing the parsed device back to JSON gives the device type in its text form, which the
        // row stores.
        const OrderedJson sent = device->toJson();
        CloudDevice registered;
        registered.userId = call.userId;
        // A known device keeps its uuid, even after a kickoff, so the uuid stays the same across
        // registrations.
        registered.uuid = known ? known->device.uuid : QUuid::createUuid().toString(QUuid::WithoutBraces);
        registered.did = did;
        registered.ip = textField(call.body, "ip");
        registered.version = device->version;
        registered.port = device->port;
        registered.https = device->https;
        registered.fingerprint = device->fingerprint;
        registered.alias = device->alias;
        registered.deviceModel = device->deviceModel.value_or(QString());
        registered.deviceType = textField(sent, "deviceType");
        registered.allIps = textField(call.body, "allIps");
        // Each registration makes a new messaging signature that replaces the one in the row, and
        // sets the row valid again.
        store_.putDevice(DeviceRow{registered, randomHex(32), true});
        notifyDeviceEvent(kDeviceOnline, registered, false);
        return success(registration(*store_.device(call.userId, did)));
    });

    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/device/unregister"), [this](const Call& call) {
        JsonFields f(call.body, QStringLiteral("device/unregister"));
        const QString did = f.requiredText("did");
        if (f.failed()) return badRequest(f.error().message);
        // Read before the removal, because the event still needs the device's data once the row is
        // gone.
        const std::optional<DeviceRow> leaving = store_.device(call.userId, did);
        if (!leaving || !store_.removeDevice(call.userId, did)) return notFound(QStringLiteral("the device"));
        notifyDeviceEvent(kDeviceOffline, leaving->device, false);
        return success(true);
    });

    addRoute(router, QStringLiteral("GET"), QStringLiteral("/app-api/kvo/device/list"), [this](const Call& call) {
        OrderedJson list = OrderedJson::array();
        for (const DeviceRow& row : store_.devices(call.userId)) {
            // Kicked-off devices stay in the store but are not shown.
            if (!row.valid) continue;
            // Without a presence_ callback, "online" stays as listedDevice left it.
            OrderedJson listed = listedDevice(row.device);
            // Online while its messaging connection is open: a device that quit is not listed as there.
            if (presence_) listed["online"] = presence_(ImProviderNotifier::genImUserId(call.userId, row.device.did));
            list.push_back(std::move(listed));
        }
        return success(list);
    });

    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/device/kickoff"), [this](const Call& call) {
        JsonFields f(call.body, QStringLiteral("device/kickoff"));
        const QString did = f.requiredText("did");
        if (f.failed()) return badRequest(f.error().message);
        const std::optional<DeviceRow> kicked = store_.device(call.userId, did);
        // Only the flag is cleared. The device then disappears from the list and
        // check-device-valid answers false, while the row still holds the uuid for a later
        // registration.
        if (!kicked || !store_.setDeviceValid(call.userId, did, false)) return notFound(QStringLiteral("the device"));
        notifyDeviceEvent(kDeviceKickedOff, kicked->device, true);
        return success(true);
    });

    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/device/check-device-valid"), [this](const Call& call) {
        JsonFields f(call.body, QStringLiteral("device/check-device-valid"));
        const QString did = f.requiredText("did");
        if (f.failed()) return badRequest(f.error().message);
        const std::optional<DeviceRow> device = store_.device(call.userId, did);
        // An unknown device is answered with false and not with an error, so a caller handles
        // "never registered" and "kicked off" alike.
        return success(device.has_value() && device->valid);
    });
}

}  // namespace qm::standin

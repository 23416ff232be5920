#include "core/foundation/device.h"

#include "core/foundation/wire_address.h"

#include <QHash>

namespace qm {
namespace {

OrderedJson textList(const QStringList& texts) {
    OrderedJson list = OrderedJson::array();
    for (const QString& text : texts) list.push_back(toJsonText(text));
    return list;
}

}  // namespace

QString Device::showAllIPs() const {
    if (!allIps || allIps->isEmpty()) return ip;
    return allIps->join(u',');
}

bool Device::isValidDevice() const { return ip != QStringLiteral("-") && port != -1; }

bool Device::isSameDevice(const Device& other) const {
    if (fingerprint == other.fingerprint) return true;
    // Records without an id (own and LAN devices alike) never merge by it.
    return did.has_value() && !did->isEmpty() && did == other.did;
}

QString Device::toString() const { return describeRecord(QStringLiteral("Device"), toJson()); }

OrderedJson Device::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["did"] = nullableJson(did);
    json["ip"] = toJsonText(ip);
    json["version"] = toJsonText(version);
    json["port"] = port;
    json["https"] = https;
    json["fingerprint"] = toJsonText(fingerprint);
    json["alias"] = toJsonText(alias);
    json["deviceModel"] = nullableJson(deviceModel);
    json["deviceType"] = toJsonText(enumName(deviceType));
    json["download"] = download;
    json["connectType"] = connectType ? OrderedJson(toJsonText(enumName(*connectType))) : OrderedJson(nullptr);
    json["state"] = nullableJson(state);
    json["allIps"] = allIps ? textList(*allIps) : OrderedJson(nullptr);
    json["uuid"] = nullableJson(uuid);
    return json;
}

Result<Device> Device::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("Device"));
    Device device;
    device.did = f.optionalText("did");
    device.ip = f.requiredText("ip");
    device.version = f.requiredText("version");
    device.port = f.requiredInt("port");
    device.https = f.requiredBool("https");
    device.fingerprint = f.requiredText("fingerprint");
    device.alias = f.requiredText("alias");
    device.deviceModel = f.optionalText("deviceModel");
    device.deviceType = f.requiredEnum("deviceType", parseDeviceType, DeviceType::desktop);
    device.download = f.optionalBool("download").value_or(false);
    device.connectType = f.optionalEnum<ConnectionType>("connectType", parseConnectionType);
    device.state = f.optionalInt("state");
    device.allIps = f.optionalTextList("allIps");
    device.uuid = f.optionalText("uuid");
    if (!f.failed() && !isWireAddress(device.ip)) f.fail("ip", QStringLiteral("is not an IPv4 address"));
    if (f.failed()) return f.error();
    if (device.allIps) device.allIps = keepIpv4Addresses(*device.allIps, QStringLiteral("Device"));
    return device;
}

QStringList Device::toIPList(const std::optional<QString>& text) {
    if (!text) return {};
    if (text->contains(u',')) return text->split(u',');
    return {*text};
}

size_t qHash(const Device& device, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, device.did.value_or(QString()));
    seed = combine(seed, device.ip);
    seed = combine(seed, device.version);
    seed = combine(seed, device.port);
    seed = combine(seed, device.https);
    seed = combine(seed, device.fingerprint);
    seed = combine(seed, device.alias);
    seed = combine(seed, device.deviceModel.value_or(QString()));
    seed = combine(seed, static_cast<int>(device.deviceType));
    seed = combine(seed, device.download);
    seed = combine(seed, device.connectType ? static_cast<int>(*device.connectType) : -1);
    seed = combine(seed, device.state.value_or(0));
    seed = combine(seed, device.allIps.value_or(QStringList()).join(u','));
    seed = combine(seed, device.uuid.value_or(QString()));
    return seed;
}

}  // namespace qm

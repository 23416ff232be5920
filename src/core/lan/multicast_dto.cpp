#include "core/lan/multicast_dto.h"

#include "core/foundation/wire_address.h"
#include "core/lan/wire_json.h"

namespace qm {

QString MulticastDto::toString() const { return describeRecord(QStringLiteral("MulticastDto"), toJson()); }

OrderedJson MulticastDto::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["did"] = wire::optional(did);
    json["alias"] = wire::text(alias);
    json["version"] = wire::optional(version);
    json["deviceModel"] = wire::optional(deviceModel);
    json["deviceType"] = wire::optional(deviceType);
    json["fingerprint"] = wire::text(fingerprint);
    json["port"] = wire::optional(port);
    json["protocol"] = wire::optional(protocol);
    json["download"] = wire::optional(download);
    json["announcement"] = wire::optional(announcement);
    json["announce"] = wire::optional(announce);
    json["allIps"] = wire::optional(allIps);
    return json;
}

QByteArray MulticastDto::toDatagram() const { return jsonBytes(toJson()); }

Result<MulticastDto> MulticastDto::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("MulticastDto"));
    MulticastDto dto;
    dto.did = f.optionalText("did");
    dto.alias = f.requiredText("alias");
    dto.version = f.optionalText("version");
    dto.deviceModel = f.optionalText("deviceModel");
    dto.deviceType = f.optionalEnum<DeviceType>("deviceType", parseDeviceType);
    dto.fingerprint = f.requiredText("fingerprint");
    dto.port = f.optionalInt("port");
    dto.protocol = f.optionalEnum<ProtocolType>("protocol", parseProtocolType);
    dto.download = f.optionalBool("download");
    dto.announcement = f.optionalBool("announcement");
    dto.announce = f.optionalBool("announce");
    dto.allIps = f.optionalTextList("allIps");
    if (f.failed()) return f.error();
    if (dto.allIps) dto.allIps = keepIpv4Addresses(*dto.allIps, f.recordName());
    return dto;
}

Result<MulticastDto> MulticastDto::fromDatagram(const QByteArray& bytes) {
    const Result<OrderedJson> json = parseJsonObject(bytes);
    if (!json) return Error{QStringLiteral("MulticastDto: %1").arg(json.error().message)};
    return fromJson(*json);
}

Device MulticastDto::toDevice(const QString& sourceIp, qint64 ownPort, bool ownHttps) const {
    Device device;
    device.did = did;
    device.ip = sourceIp;
    device.version = version.value_or(QStringLiteral("2.0"));
    device.port = port.value_or(ownPort);
    device.https = protocol ? *protocol == ProtocolType::https : ownHttps;
    device.fingerprint = fingerprint;
    device.alias = alias;
    device.deviceModel = deviceModel;
    device.deviceType = deviceType.value_or(DeviceType::desktop);
    device.download = download.value_or(false);
    device.allIps = allIps;
    return device;
}

}  // namespace qm

#include "core/lan/connect_dto.h"

namespace qm {

QString ConnectDto::toString() const {
    return QStringLiteral("ConnectDto(device: %1, connectionType: %2)")
        .arg(device.toString(), enumText(connectionType));
}

OrderedJson ConnectDto::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["device"] = device.toJson();
    json["connectionType"] = toJsonText(enumName(connectionType));
    return json;
}

Result<ConnectDto> ConnectDto::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("ConnectDto"));
    const OrderedJson& deviceJson = f.requiredObject("device");
    const ConnectionType type = f.requiredEnum("connectionType", parseConnectionType, ConnectionType::unknown);
    if (f.failed()) return f.error();
    Result<Device> device = Device::fromJson(deviceJson);
    if (!device) return device.error();
    return ConnectDto{std::move(device).value(), type};
}

OrderedJson QRScanInfo::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["source"] = "kvo";
    json["type"] = "qr-connect";
    json["ip"] = toJsonText(ip);
    json["port"] = port;
    json["https"] = https;
    json["version"] = toJsonText(version);
    OrderedJson list = OrderedJson::array();
    for (const QString& address : ips) list.push_back(toJsonText(address));
    json["ips"] = std::move(list);
    return json;
}

}  // namespace qm

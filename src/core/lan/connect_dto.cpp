/*
 * Converts the connect route's message to and from JSON, and writes the QR code's JSON. ConnectDto
 * goes through a field table, while QRScanInfo is written by hand.
 */
#include "core/lan/connect_dto.h"

#include "core/foundation/json_record.h"

namespace qm {

QString ConnectDto::toString() const {
    // Both values go in through one arg call, so a "%2" inside the device's text is not taken for
    // a placeholder.
    return QStringLiteral("ConnectDto(device: %1, connectionType: %2)")
        .arg(device.toString(), enumText(connectionType));
}

namespace {

// Reading and writing share this table, so a key changed here changes in both directions.
constexpr JsonField<ConnectDto> kConnectFields[] = {
    requiredKey<&ConnectDto::device>("device"),
    requiredKey<&ConnectDto::connectionType, parseConnectionType>("connectionType"),
};

}  // namespace

OrderedJson ConnectDto::toJson() const { return writeRecord(*this, kConnectFields); }

Result<ConnectDto> ConnectDto::fromJson(const OrderedJson& json) {
    return readRecord<ConnectDto>(json, QStringLiteral("ConnectDto"), kConnectFields);
}

OrderedJson QRScanInfo::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["source"] = "kvo";
    json["type"] = "qr-connect";
    json["ip"] = toJsonText(ip);
    json["port"] = port;
    json["https"] = https;
    json["version"] = toJsonText(version);
    // Starting from an array writes an empty address list as [] and not as null.
    OrderedJson list = OrderedJson::array();
    for (const QString& address : ips) list.push_back(toJsonText(address));
    json["ips"] = std::move(list);
    return json;
}

}  // namespace qm

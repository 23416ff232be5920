#include "core/lan/discovery_dtos.h"

#include "core/foundation/wire_address.h"
#include "core/lan/wire_json.h"

namespace qm {
namespace {

const QString kOwnVersion = QStringLiteral("2.0");

std::optional<QStringList> keepIpv4(std::optional<QStringList> addresses, const QString& recordName) {
    if (!addresses) return std::nullopt;
    return keepIpv4Addresses(*addresses, recordName);
}

}  // namespace

// --- InfoDto

QString InfoDto::toString() const { return describeRecord(QStringLiteral("InfoDto"), toJson()); }

OrderedJson InfoDto::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["alias"] = wire::text(alias);
    json["version"] = wire::optional(version);
    json["deviceModel"] = wire::optional(deviceModel);
    json["deviceType"] = wire::optional(deviceType);
    json["fingerprint"] = wire::optional(fingerprint);
    json["download"] = wire::optional(download);
    json["did"] = wire::optional(did);
    json["allIps"] = wire::optional(allIps);
    return json;
}

Result<InfoDto> InfoDto::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("InfoDto"));
    InfoDto dto;
    dto.alias = f.requiredText("alias");
    dto.version = f.optionalText("version");
    dto.deviceModel = f.optionalText("deviceModel");
    dto.deviceType = wire::lenientDeviceType(f, "deviceType");
    dto.fingerprint = f.optionalText("fingerprint");
    dto.download = f.optionalBool("download");
    dto.did = f.optionalText("did");
    dto.allIps = f.optionalTextList("allIps");
    if (f.failed()) return f.error();
    dto.allIps = keepIpv4(std::move(dto.allIps), f.recordName());
    return dto;
}

Device InfoDto::toDevice(const QString& ip, qint64 port, bool https) const {
    Device device;
    device.did = did;
    device.ip = ip;
    device.version = version.value_or(kOwnVersion);
    device.port = port;
    device.https = https;
    device.fingerprint = fingerprint.value_or(QString());
    device.alias = alias;
    device.deviceModel = deviceModel;
    device.deviceType = deviceType.value_or(DeviceType::desktop);
    device.download = download.value_or(false);
    device.allIps = allIps;
    return device;
}

// --- RegisterDto and InfoRegisterDto: the same keys, but for "fingerprint" and "allIps"

namespace {

OrderedJson fingerprintJson(const QString& fingerprint) { return wire::text(fingerprint); }
OrderedJson fingerprintJson(const std::optional<QString>& fingerprint) { return wire::optional(fingerprint); }
QString fingerprintText(const QString& fingerprint) { return fingerprint; }
QString fingerprintText(const std::optional<QString>& fingerprint) { return fingerprint.value_or(QString()); }

template <typename Dto>
OrderedJson registrationJson(const Dto& dto) {
    OrderedJson json = OrderedJson::object();
    json["did"] = wire::optional(dto.did);
    json["alias"] = wire::text(dto.alias);
    json["version"] = wire::optional(dto.version);
    json["deviceModel"] = wire::optional(dto.deviceModel);
    json["deviceType"] = wire::optional(dto.deviceType);
    json["fingerprint"] = fingerprintJson(dto.fingerprint);
    json["port"] = wire::optional(dto.port);
    json["protocol"] = wire::optional(dto.protocol);
    json["download"] = wire::optional(dto.download);
    return json;
}

// Reads every key but "fingerprint" and "allIps".
template <typename Dto>
Dto readRegistration(JsonFields& f) {
    Dto dto;
    dto.did = f.optionalText("did");
    dto.alias = f.requiredText("alias");
    dto.version = f.optionalText("version");
    dto.deviceModel = f.optionalText("deviceModel");
    dto.deviceType = wire::lenientDeviceType(f, "deviceType");
    dto.port = f.optionalInt("port");
    dto.protocol = f.optionalEnum<ProtocolType>("protocol", parseProtocolType);
    dto.download = f.optionalBool("download");
    return dto;
}

template <typename Dto>
Device registrationDevice(const Dto& dto, const QString& ip, qint64 defaultPort, bool defaultHttps) {
    Device device;
    device.did = dto.did;
    device.ip = ip;
    device.version = dto.version.value_or(kOwnVersion);
    device.port = dto.port.value_or(defaultPort);
    device.https = dto.protocol ? *dto.protocol == ProtocolType::https : defaultHttps;
    device.fingerprint = fingerprintText(dto.fingerprint);
    device.alias = dto.alias;
    device.deviceModel = dto.deviceModel;
    device.deviceType = dto.deviceType.value_or(DeviceType::desktop);
    device.download = dto.download.value_or(false);
    return device;
}

}  // namespace

QString RegisterDto::toString() const { return describeRecord(QStringLiteral("RegisterDto"), toJson()); }

OrderedJson RegisterDto::toJson() const {
    OrderedJson json = registrationJson(*this);
    json["allIps"] = wire::optional(allIps);
    return json;
}

Result<RegisterDto> RegisterDto::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("RegisterDto"));
    RegisterDto dto = readRegistration<RegisterDto>(f);
    dto.fingerprint = f.requiredText("fingerprint");
    dto.allIps = f.optionalTextList("allIps");
    if (f.failed()) return f.error();
    dto.allIps = keepIpv4(std::move(dto.allIps), f.recordName());
    return dto;
}

Device RegisterDto::toDevice(const QString& ip, qint64 defaultPort, bool defaultHttps) const {
    Device device = registrationDevice(*this, ip, defaultPort, defaultHttps);
    device.connectType = ConnectionType::auto_;
    device.allIps = allIps;
    return device;
}

QString InfoRegisterDto::toString() const { return describeRecord(QStringLiteral("InfoRegisterDto"), toJson()); }

OrderedJson InfoRegisterDto::toJson() const { return registrationJson(*this); }

Result<InfoRegisterDto> InfoRegisterDto::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("InfoRegisterDto"));
    InfoRegisterDto dto = readRegistration<InfoRegisterDto>(f);
    dto.fingerprint = f.optionalText("fingerprint");
    if (f.failed()) return f.error();
    return dto;
}

InfoRegisterDto InfoRegisterDto::fromDevice(const Device& self) {
    InfoRegisterDto dto;
    dto.did = self.did;
    dto.alias = self.alias;
    dto.version = self.version;
    dto.deviceModel = self.deviceModel;
    dto.deviceType = self.deviceType;
    dto.fingerprint = self.fingerprint;
    dto.port = self.port;
    dto.protocol = self.https ? ProtocolType::https : ProtocolType::http;
    dto.download = self.download;
    return dto;
}

Device InfoRegisterDto::toDevice(const QString& ip, qint64 defaultPort, bool defaultHttps) const {
    return registrationDevice(*this, ip, defaultPort, defaultHttps);
}

}  // namespace qm

/*
 * Converts the three self-descriptions a peer can send to and from JSON, and turns them into
 * Device records. Each type has a table of fields that its toJson and fromJson share, and toString
 * prints the same JSON. The toDevice methods then join what the peer said with what the caller
 * knows of the connection, filling gaps with defaults. The two registration types share one
 * template for that step, while InfoDto has its own.
 */
#include "core/lan/discovery_dtos.h"

#include "core/foundation/json_record.h"
#include "core/foundation/wire_address.h"
#include "core/lan/wire_json.h"

namespace qm {
namespace {

// Given to a Device when the peer's description states no version.
const QString kOwnVersion = QStringLiteral("2.0");

// A peer that sent no list keeps none; only a list that was sent goes through the IPv4 filter.
std::optional<QStringList> keepIpv4(std::optional<QStringList> addresses, const QString& recordName) {
    if (!addresses) return std::nullopt;
    return keepIpv4Addresses(*addresses, recordName);
}

}  // namespace

// --- InfoDto

namespace {

// Only the alias is required. A body of just {"alias": "A"} reads, and toDevice then makes it a
// desktop of version "2.0" that offers no download.
constexpr JsonField<InfoDto> kInfoFields[] = {
    requiredKey<&InfoDto::alias>("alias"),
    nullableKey<&InfoDto::version>("version"),
    nullableKey<&InfoDto::deviceModel>("deviceModel"),
    nullableKey<&InfoDto::deviceType, wire::lenientDeviceType>("deviceType"),
    nullableKey<&InfoDto::fingerprint>("fingerprint"),
    nullableKey<&InfoDto::download>("download"),
    nullableKey<&InfoDto::did>("did"),
    nullableKey<&InfoDto::allIps>("allIps"),
};

}  // namespace

QString InfoDto::toString() const { return describeRecord(QStringLiteral("InfoDto"), toJson()); }

OrderedJson InfoDto::toJson() const { return writeRecord(*this, kInfoFields); }

Result<InfoDto> InfoDto::fromJson(const OrderedJson& json) {
    Result<InfoDto> dto = readRecord<InfoDto>(json, QStringLiteral("InfoDto"), kInfoFields);
    // The filter runs after the read and only when it succeeded, since a failed Result holds no
    // record to change.
    if (dto) dto.value().allIps = keepIpv4(std::move(dto.value().allIps), QStringLiteral("InfoDto"));
    return dto;
}

// The description carries no address, port or scheme, so the caller must pass the ones at which
// the peer answered.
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

// --- RegisterDto and InfoRegisterDto

namespace {

// Both share every key but "fingerprint" (required in a registration) and "allIps" (not in an
// offer).
constexpr JsonField<RegisterDto> kRegisterFields[] = {
    nullableKey<&RegisterDto::did>("did"),
    requiredKey<&RegisterDto::alias>("alias"),
    nullableKey<&RegisterDto::version>("version"),
    nullableKey<&RegisterDto::deviceModel>("deviceModel"),
    nullableKey<&RegisterDto::deviceType, wire::lenientDeviceType>("deviceType"),
    requiredKey<&RegisterDto::fingerprint>("fingerprint"),
    nullableKey<&RegisterDto::port>("port"),
    nullableKey<&RegisterDto::protocol, parseProtocolType>("protocol"),
    nullableKey<&RegisterDto::download>("download"),
    nullableKey<&RegisterDto::allIps>("allIps"),
};

constexpr JsonField<InfoRegisterDto> kInfoRegisterFields[] = {
    nullableKey<&InfoRegisterDto::did>("did"),
    requiredKey<&InfoRegisterDto::alias>("alias"),
    nullableKey<&InfoRegisterDto::version>("version"),
    nullableKey<&InfoRegisterDto::deviceModel>("deviceModel"),
    nullableKey<&InfoRegisterDto::deviceType, wire::lenientDeviceType>("deviceType"),
    nullableKey<&InfoRegisterDto::fingerprint>("fingerprint"),
    nullableKey<&InfoRegisterDto::port>("port"),
    nullableKey<&InfoRegisterDto::protocol, parseProtocolType>("protocol"),
    nullableKey<&InfoRegisterDto::download>("download"),
};

// These two overloads let the template below treat both types alike: the fingerprint is a plain
// string in RegisterDto and an optional one in InfoRegisterDto.
QString fingerprintText(const QString& fingerprint) { return fingerprint; }
QString fingerprintText(const std::optional<QString>& fingerprint) { return fingerprint.value_or(QString()); }

// Relies on both types naming their shared fields alike. It cannot set allIps, which
// InfoRegisterDto lacks, so RegisterDto::toDevice adds that afterwards.
template <typename Dto>
Device registrationDevice(const Dto& dto, const QString& ip, qint64 defaultPort, bool defaultHttps) {
    Device device;
    device.did = dto.did;
    device.ip = ip;
    device.version = dto.version.value_or(kOwnVersion);
    // What the peer states wins over the defaults, for port and scheme separately. With defaults
    // 5000 and HTTPS, a body with port 6000 and no protocol gives 6000 and HTTPS; one with
    // protocol http and no port gives 5000 and plain HTTP.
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

OrderedJson RegisterDto::toJson() const { return writeRecord(*this, kRegisterFields); }

Result<RegisterDto> RegisterDto::fromJson(const OrderedJson& json) {
    Result<RegisterDto> dto = readRecord<RegisterDto>(json, QStringLiteral("RegisterDto"), kRegisterFields);
    if (dto) dto.value().allIps = keepIpv4(std::move(dto.value().allIps), QStringLiteral("RegisterDto"));
    return dto;
}

Device RegisterDto::toDevice(const QString& ip, qint64 defaultPort, bool defaultHttps) const {
    Device device = registrationDevice(*this, ip, defaultPort, defaultHttps);
    // Set for registrations alone; the other two toDevice methods leave connectType as Device
    // initializes it.
    device.connectType = ConnectionType::auto_;
    device.allIps = allIps;
    return device;
}

QString InfoRegisterDto::toString() const { return describeRecord(QStringLiteral("InfoRegisterDto"), toJson()); }

OrderedJson InfoRegisterDto::toJson() const { return writeRecord(*this, kInfoRegisterFields); }

Result<InfoRegisterDto> InfoRegisterDto::fromJson(const OrderedJson& json) {
    return readRecord<InfoRegisterDto>(json, QStringLiteral("InfoRegisterDto"), kInfoRegisterFields);
}

// Port and protocol are filled in every time, so the receiver's toDevice uses them and not its
// defaults. The device's own addresses are left out, as an offer has no field for them.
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

// `ip` has to come from the connection, because the offer names no address.
Device InfoRegisterDto::toDevice(const QString& ip, qint64 defaultPort, bool defaultHttps) const {
    return registrationDevice(*this, ip, defaultPort, defaultHttps);
}

}  // namespace qm

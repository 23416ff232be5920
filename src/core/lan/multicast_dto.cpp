/*
 * Translates the discovery datagram between its JSON bytes and MulticastDto, and turns a received
 * one into a Device. One field table serves both reading and writing. Received bytes are parsed as
 * a JSON object, read through the table, and then have their address list filtered.
 */
#include "core/lan/multicast_dto.h"

#include "core/foundation/wire_address.h"
#include "core/foundation/json_record.h"

namespace qm {

namespace {

constexpr JsonField<MulticastDto> kMulticastFields[] = {
    nullableKey<&MulticastDto::did>("did"),
    requiredKey<&MulticastDto::alias>("alias"),
    nullableKey<&MulticastDto::version>("version"),
    nullableKey<&MulticastDto::deviceModel>("deviceModel"),
    nullableKey<&MulticastDto::deviceType, parseDeviceType>("deviceType"),
    requiredKey<&MulticastDto::fingerprint>("fingerprint"),
    nullableKey<&MulticastDto::port>("port"),
    nullableKey<&MulticastDto::protocol, parseProtocolType>("protocol"),
    nullableKey<&MulticastDto::download>("download"),
    nullableKey<&MulticastDto::announcement>("announcement"),
    nullableKey<&MulticastDto::announce>("announce"),
    nullableKey<&MulticastDto::allIps>("allIps"),
};

}  // namespace

QString MulticastDto::toString() const { return describeRecord(QStringLiteral("MulticastDto"), toJson()); }

OrderedJson MulticastDto::toJson() const { return writeRecord(*this, kMulticastFields); }

QByteArray MulticastDto::toDatagram() const { return jsonBytes(toJson()); }

Result<MulticastDto> MulticastDto::fromJson(const OrderedJson& json) {
    Result<MulticastDto> dto = readRecord<MulticastDto>(json, QStringLiteral("MulticastDto"), kMulticastFields);
    // The filter runs only after a successful read that found a list; an absent or null `allIps`
    // stays absent.
    if (dto && dto->allIps) dto.value().allIps = keepIpv4Addresses(*dto->allIps, QStringLiteral("MulticastDto"));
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
    // The address comes from the packet's source and not from `allIps`, which is only what the
    // sender says about itself.
    device.ip = sourceIp;
    device.version = version.value_or(QStringLiteral("2.0"));
    device.port = port.value_or(ownPort);
    // A named protocol decides alone; only a missing one falls back to the receiver's scheme. With
    // ownPort 5000 and ownHttps true, a datagram naming http but no port gives port 5000 with
    // https false.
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

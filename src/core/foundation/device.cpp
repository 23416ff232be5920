/*
 * Converts device records to and from JSON and holds their identity, validity, display and hashing
 * rules. One field table drives both directions: toJson writes through it, toString describes that
 * JSON, and fromJson fills a default record from it before checking the addresses. Equality
 * compares every field, while isSameDevice asks the looser question whether two records mean one
 * device.
 */
#include "core/foundation/device.h"

#include "core/foundation/json_record.h"
#include "core/foundation/wire_address.h"

#include <QHash>

namespace qm {
namespace {

// A member left out of this table is neither written nor read back, and toString does not show it;
// the compiler does not notice.
constexpr JsonField<Device> kDeviceFields[] = {
    nullableKey<&Device::did>("did"),
    requiredKey<&Device::ip>("ip"),
    requiredKey<&Device::version>("version"),
    requiredKey<&Device::port>("port"),
    requiredKey<&Device::https>("https"),
    requiredKey<&Device::fingerprint>("fingerprint"),
    requiredKey<&Device::alias>("alias"),
    nullableKey<&Device::deviceModel>("deviceModel"),
    requiredKey<&Device::deviceType, parseDeviceType>("deviceType"),
    defaultedKey<&Device::download>("download"),
    nullableKey<&Device::connectType, parseConnectionType>("connectType"),
    nullableKey<&Device::state>("state"),
    nullableKey<&Device::allIps>("allIps"),
    nullableKey<&Device::uuid>("uuid"),
};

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

OrderedJson Device::toJson() const { return writeRecord(*this, kDeviceFields); }

Result<Device> Device::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("Device"));
    Device device;
    readFields(f, device, kDeviceFields);
    // Checked only after the fields were read cleanly, since otherwise ip may still be its empty
    // default.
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

// Must agree with operator==: equal records have to hash alike. An absent did hashes like an empty
// one and an absent state like 0; such records merely collide, and equality still tells them
// apart.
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

/*
 * Turns the backend's JSON device records into CloudDevice and back, and a CloudDevice into the
 * Device the LAN code works with. Reading and writing share one field table.
 */
#include "core/cloud/cloud_device.h"

#include "core/foundation/json_record.h"

namespace qm {
namespace {

// A member without a row here is neither read nor written, so a new field of CloudDevice needs its
// row as well.
constexpr JsonField<CloudDevice> kCloudDeviceFields[] = {
    requiredKey<&CloudDevice::id>("id"),
    requiredKey<&CloudDevice::uuid>("uuid"),
    requiredKey<&CloudDevice::did>("did"),
    requiredKey<&CloudDevice::ip>("ip"),
    requiredKey<&CloudDevice::version>("version"),
    requiredKey<&CloudDevice::port>("port"),
    requiredKey<&CloudDevice::https>("https"),
    requiredKey<&CloudDevice::fingerprint>("fingerprint"),
    requiredKey<&CloudDevice::alias>("alias"),
    defaultedKey<&CloudDevice::deviceModel>("deviceModel"),
    requiredKey<&CloudDevice::deviceType>("deviceType"),
    requiredKey<&CloudDevice::allIps>("allIps"),
    requiredKey<&CloudDevice::userId>("userId"),
    omittableKey<&CloudDevice::online>("online"),
};

}  // namespace

// Drops id, uuid, allIps, userId and online, so the cloud record cannot be rebuilt from the
// result.
Device CloudDevice::toDevice() const {
    Device device;
    device.did = did;
    device.ip = ip;
    device.version = version;
    device.port = port;
    device.https = https;
    device.fingerprint = fingerprint;
    device.alias = alias;
    device.deviceModel = deviceModel;
    device.deviceType = convertDeviceType(deviceType);
    device.download = false;
    return device;
}

OrderedJson CloudDevice::toJson() const { return writeRecord(*this, kCloudDeviceFields); }

Result<CloudDevice> CloudDevice::fromJson(const OrderedJson& json) {
    return readRecord<CloudDevice>(json, QStringLiteral("CloudDevice"), kCloudDeviceFields);
}

// The result carries the token in plain text, so it must stay out of the log too.
OrderedJson ImStateData::toJson() const { return {{"device", device.toJson()}, {"token", toJsonText(token)}}; }

}  // namespace qm

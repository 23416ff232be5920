#include "core/cloud/cloud_device.h"

namespace qm {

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

OrderedJson CloudDevice::toJson() const {
    return {{"id", id},
            {"uuid", toJsonText(uuid)},
            {"did", toJsonText(did)},
            {"ip", toJsonText(ip)},
            {"version", toJsonText(version)},
            {"port", port},
            {"https", https},
            {"fingerprint", toJsonText(fingerprint)},
            {"alias", toJsonText(alias)},
            {"deviceModel", toJsonText(deviceModel)},
            {"deviceType", toJsonText(deviceType)},
            {"allIps", toJsonText(allIps)},
            {"userId", userId}};
}

Result<CloudDevice> CloudDevice::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("CloudDevice"));
    CloudDevice device{f.requiredInt("id"),          f.requiredText("uuid"),       f.requiredText("did"),
                       f.requiredText("ip"),         f.requiredText("version"),    f.requiredInt("port"),
                       f.requiredBool("https"),      f.requiredText("fingerprint"), f.requiredText("alias"),
                       f.optionalText("deviceModel").value_or(QString()), f.requiredText("deviceType"), f.requiredText("allIps"),
                       f.requiredInt("userId")};
    if (f.failed()) return f.error();
    return device;
}

OrderedJson ImStateData::toJson() const { return {{"device", device.toJson()}, {"token", toJsonText(token)}}; }

}  // namespace qm

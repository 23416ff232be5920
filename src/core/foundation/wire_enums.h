#pragma once

#include <QString>

#include <optional>

namespace qm {

// The small enumerations of the LAN records. On the wire each value travels as its name, spelt
// as declared; the text form ("DeviceType.desktop") is for log lines only.

enum class DeviceType { mobile, desktop, web, headless, unknown, server };
enum class ProtocolType { http, https };
enum class ConnectionType { auto_, qrScan, input, bluetooth, loginAuto, unknown };
enum class DeviceConnectionState { lanOnline, lanOffline };

QString enumName(DeviceType value);
QString enumName(ProtocolType value);
QString enumName(ConnectionType value);
QString enumName(DeviceConnectionState value);

QString enumText(DeviceType value);
QString enumText(ProtocolType value);
QString enumText(ConnectionType value);
QString enumText(DeviceConnectionState value);

// The value whose name is exactly `name`.
std::optional<DeviceType> parseDeviceType(const QString& name);
std::optional<ProtocolType> parseProtocolType(const QString& name);
std::optional<ConnectionType> parseConnectionType(const QString& name);

// The device type whose name equals `text` ignoring letter case; `unknown` when none does.
// Reads the device types the backend reports.
DeviceType convertDeviceType(const QString& text);

}  // namespace qm

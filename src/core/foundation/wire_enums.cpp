/*
 * Turns the LAN record enumerations into names and names back into values, with one constant table
 * per enumeration. nameIn and parseIn walk these tables, so writing and parsing share one
 * spelling. A new enumerator needs a row here, or its name comes out empty and no text parses to
 * it.
 */
#include "core/foundation/wire_enums.h"

#include <array>
#include <utility>

namespace qm {
namespace {

// N must equal the number of rows. With too few rows the rest are zero-filled, and their null name
// would compare equal to an empty text in parseIn.
template <typename Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, const char*>, N>;

constexpr NameTable<DeviceType, 6> kDeviceTypes{{{DeviceType::mobile, "mobile"},
                                                 {DeviceType::desktop, "desktop"},
                                                 {DeviceType::web, "web"},
                                                 {DeviceType::headless, "headless"},
                                                 {DeviceType::unknown, "unknown"},
                                                 {DeviceType::server, "server"}}};
constexpr NameTable<ProtocolType, 2> kProtocolTypes{{{ProtocolType::http, "http"}, {ProtocolType::https, "https"}}};
// `auto` is a C++ keyword, so the enumerator carries an underscore that the wire name does not:
// "auto" parses to auto_, while "auto_" parses to nothing.
constexpr NameTable<ConnectionType, 6> kConnectionTypes{{{ConnectionType::auto_, "auto"},
                                                         {ConnectionType::qrScan, "qrScan"},
                                                         {ConnectionType::input, "input"},
                                                         {ConnectionType::bluetooth, "bluetooth"},
                                                         {ConnectionType::loginAuto, "loginAuto"},
                                                         {ConnectionType::unknown, "unknown"}}};
constexpr NameTable<DeviceConnectionState, 2> kConnectionStates{
    {{DeviceConnectionState::lanOnline, "lanOnline"}, {DeviceConnectionState::lanOffline, "lanOffline"}}};

// A value without a row, such as one cast from a stray integer, gives an empty string.
template <typename Enum, std::size_t N>
QString nameIn(const NameTable<Enum, N>& table, Enum value) {
    for (const auto& [entry, name] : table) {
        if (entry == value) return QString::fromLatin1(name);
    }
    return {};
}

// The caller picks the case rule. Empty text matches nothing, as no row has an empty name.
template <typename Enum, std::size_t N>
std::optional<Enum> parseIn(const NameTable<Enum, N>& table, const QString& text, Qt::CaseSensitivity cs) {
    for (const auto& [entry, name] : table) {
        if (text.compare(QLatin1StringView(name), cs) == 0) return entry;
    }
    return std::nullopt;
}

}  // namespace

QString enumName(DeviceType value) { return nameIn(kDeviceTypes, value); }
QString enumName(ProtocolType value) { return nameIn(kProtocolTypes, value); }
QString enumName(ConnectionType value) { return nameIn(kConnectionTypes, value); }
QString enumName(DeviceConnectionState value) { return nameIn(kConnectionStates, value); }

// Built on enumName, so a value without a row leaves just the prefix, "DeviceType.".
QString enumText(DeviceType value) { return QStringLiteral("DeviceType.") + enumName(value); }
QString enumText(ProtocolType value) { return QStringLiteral("ProtocolType.") + enumName(value); }
QString enumText(ConnectionType value) { return QStringLiteral("ConnectionType.") + enumName(value); }
QString enumText(DeviceConnectionState value) { return QStringLiteral("DeviceConnectionState.") + enumName(value); }

std::optional<DeviceType> parseDeviceType(const QString& name) { return parseIn(kDeviceTypes, name, Qt::CaseSensitive); }
std::optional<ProtocolType> parseProtocolType(const QString& name) {
    return parseIn(kProtocolTypes, name, Qt::CaseSensitive);
}
std::optional<ConnectionType> parseConnectionType(const QString& name) {
    return parseIn(kConnectionTypes, name, Qt::CaseSensitive);
}

// "Desktop" and "DESKTOP" both give desktop. The caller cannot tell a literal "unknown" from a
// text that matched nothing.
DeviceType convertDeviceType(const QString& text) {
    return parseIn(kDeviceTypes, text, Qt::CaseInsensitive).value_or(DeviceType::unknown);
}

}  // namespace qm

#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/wire_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

// Small writers shared by the LAN records' JSON forms.
namespace qm::wire {

template <typename T>
OrderedJson optional(const std::optional<T>& value) {
    if (!value) return nullptr;
    if constexpr (std::is_same_v<T, QString>) return toJsonText(*value);
    else if constexpr (std::is_same_v<T, QStringList>) {
        OrderedJson list = OrderedJson::array();
        for (const QString& entry : *value) list.push_back(toJsonText(entry));
        return list;
    } else if constexpr (std::is_enum_v<T>) return toJsonText(enumName(*value));
    else return *value;
}

// A device type read leniently: an unknown name reads as desktop instead of rejecting.
inline std::optional<DeviceType> lenientDeviceType(const QString& name) {
    return parseDeviceType(name).value_or(DeviceType::desktop);
}

}  // namespace qm::wire

#pragma once

#include "core/i18n/app_locale.h"
#include "core/foundation/send_mode.h"
#include "core/foundation/wire_enums.h"
#include "core/settings/appearance.h"

#include <QString>

#include <optional>

namespace qm {

// The user-facing settings as the screens, the server and discovery read them. A plain value:
// equal when every field is equal; changed by copying (`copyWith`), never in place.
struct SettingsState {
    QString showToken;
    QString alias;
    ThemeMode theme = ThemeMode::system;
    ColorMode colorMode = ColorMode::blue;
    std::optional<AppLocale> locale;  // none: follow the device
    int port = 0;
    QString multicastGroup;
    std::optional<QString> destination;  // none: the default folder
    bool saveToGallery = false;
    bool saveToHistory = false;
    bool quickSave = false;
    bool minimizeToTray = false;
    bool launchAtStartup = false;
    bool autoStartLaunchMinimized = false;
    bool https = false;
    SendMode sendMode = SendMode::single;
    bool saveWindowPlacement = false;
    bool enableAnimations = false;
    std::optional<DeviceType> deviceType;
    std::optional<QString> deviceModel;
    bool autoAcceptConnect = false;
    bool accountOpen = false;
    bool autoSyncClipboard = false;
    bool openSystemContextMenus = false;

    bool operator==(const SettingsState&) const = default;

    // A copy with the fields `change` sets: state.copyWith([](auto& s) { s.port = 53318; }).
    template <typename Change>
    SettingsState copyWith(Change&& change) const {
        SettingsState copy = *this;
        std::forward<Change>(change)(copy);
        return copy;
    }

    // "SettingsState(showToken: ..., alias: ..., ...)", every field in order; for log lines.
    QString toString() const;
};

}  // namespace qm

#pragma once

#include "core/account/app_update_data.h"
#include "core/foundation/notifier.h"
#include "core/foundation/platform.h"
#include "core/foundation/result.h"
#include "core/i18n/app_locale.h"
#include "ui/views/page_title.h"

#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>

class QWidget;

namespace qm {

class ServerNotifier;
class SettingsNotifier;

// Everything the settings screens read and call outside themselves. `settings` is required; an
// empty hook is a service this build does not have, and its control then does nothing.
struct SettingsScreenServices {
    SettingsNotifier* settings = nullptr;
    const Notifier<std::optional<AppUpdateData>>* appUpdate = nullptr;
    ServerNotifier* server = nullptr;
    // This device's announced name, passed to a server restart.
    std::function<QString()> ownAlias;
    Platform platform = currentPlatform();
    // False on a Linux desktop under Wayland, where a window cannot place itself.
    std::function<bool()> notWaylandDesktop = [] { return checkPlatformIsNotWaylandDesktop(); };
    // False on a desktop without a system tray: a closed window cannot wait there, so closing quits.
    std::function<bool()> trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

    std::function<void(QWidget* page, const PageTitle& title)> push;
    std::function<Result<std::optional<QString>>(QWidget* context)> pickDirectory;
    // Registers or removes the launch-at-login entry; whether it is now as asked.
    std::function<bool(bool launchAtStartup)> initAutoStart;
    // Registers the file-manager context-menu entries; whether that worked.
    std::function<bool()> registerContextMenus;
    // Starts or stops the clipboard watcher after the sync switch changed.
    std::function<void(bool watching)> setClipboardWatching;
    // Makes the translations follow the stored choice: a locale, or the device (none).
    std::function<void(std::optional<AppLocale>)> applyLocale;
    // Restyles the system bars to the theme now in effect (a no-op on desktop systems).
    std::function<void()> updateSystemOverlayStyle;
    // Shown after HTTPS was switched off.
    std::function<void(QWidget* context)> showEncryptionDisabledNotice;
    // Asks for one of `labels` (`spokenNames` name them for screen readers) with `current` marked;
    // none when dismissed. Empty: the choice dialog.
    std::function<std::optional<int>(QWidget* context, const QString& title, const QStringList& labels,
                                     const QStringList& spokenNames, int current)>
        choose;
    std::function<void(QWidget* anchor, const QString& text)> toast;
    std::function<void(QWidget* anchor, const QString& text)> snackbar;
    // The about-and-update page the settings tab's about tile opens.
    std::function<void()> openAboutSettings;
};

}  // namespace qm

#pragma once

#include "core/foundation/platform.h"
#include "core/foundation/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace qm {

// The tray menu entries in menu order; an item's key is the entry's name.
enum class TrayEntry { open, close };

QString trayEntryKey(TrayEntry entry);
std::optional<TrayEntry> trayEntryFromKey(const QString& key);

// The tray icon with its menu ("open", "close"). Left click shows the window (the menu on
// macOS), right click opens the menu. Made by `initTray`; lives as long as the program.
class AppTray : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> showFromTray;
        std::function<void()> exitProcess;
    };

    explicit AppTray(Hooks hooks, Platform platform = currentPlatform(), QObject* parent = nullptr);
    ~AppTray() override;

    // Sets icon, menu and tooltip and shows the icon. Fails when the desktop has no tray.
    Status init();

    // What choosing the menu item with `key` does; a key of no entry does nothing.
    void onMenuItemClicked(const QString& key);
    // A left click on the icon.
    void onIconClicked();

    QSystemTrayIcon* icon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }

private:
    Hooks hooks_;
    Platform platform_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

// Where a tray exists: makes the tray. A failure is logged as "Failed to init tray" with the
// error and yields none; the program goes on without a tray.
std::unique_ptr<AppTray> initTray(AppTray::Hooks hooks, Platform platform = currentPlatform());

// The tray icon image of this platform.
QString trayIconPath(Platform platform);

}  // namespace qm

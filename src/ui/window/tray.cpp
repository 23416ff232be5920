/*
 * Shows a tray icon with a two-entry menu and turns clicks into the hooks that show the window or
 * end the process. `initTray` creates and sets up the tray, and returns null when the platform has
 * none or the setup fails, so its callers must manage without one. Each menu item carries its
 * entry as a text key, which is turned back into the entry when the item is clicked.
 */
#include "ui/window/tray.h"

#include "core/foundation/logger.h"
#include "core/i18n/translations.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUuid>

namespace qm {
namespace {

const Logger trayLog(QStringLiteral("TrayHelper"));

}  // namespace

QString trayEntryKey(TrayEntry entry) {
    return entry == TrayEntry::open ? QStringLiteral("open") : QStringLiteral("close");
}

// Searches with `trayEntryKey` itself, so both directions agree: "close" gives `TrayEntry::close`,
// an unknown key nullopt. A new entry must be added to this list and to the one in `init`.
std::optional<TrayEntry> trayEntryFromKey(const QString& key) {
    for (const TrayEntry entry : {TrayEntry::open, TrayEntry::close}) {
        if (trayEntryKey(entry) == key) return entry;
    }
    return std::nullopt;
}

QString trayIconPath(Platform platform) {
    switch (platform) {
        case Platform::Windows: return QStringLiteral(":/assets/img/logo-32.ico");
        case Platform::MacOs: return QStringLiteral(":/assets/img/logo-32-black.png");
        default: return QStringLiteral(":/assets/img/logo-32.png");
    }
}

AppTray::AppTray(Hooks hooks, Platform platform, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), platform_(platform) {}

AppTray::~AppTray() = default;

// Everything that can fail is checked before the menu and the icon are created, so a failed call
// leaves both unset.
Status AppTray::init() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return Error{QStringLiteral("no system tray is available")};

    QIcon image(trayIconPath(platform_));
    // As a mask only the icon's shape counts, and macOS colours it to suit a light or dark menu
    // bar.
    if (platform_ == Platform::MacOs) image.setIsMask(true);
    if (image.isNull()) return Error{QStringLiteral("tray icon not found: ") + trayIconPath(platform_)};

    menu_ = std::make_unique<QMenu>();
    const Strings& texts = t();
    for (const TrayEntry entry : {TrayEntry::open, TrayEntry::close}) {
        QAction* item = menu_->addAction(entry == TrayEntry::open ? texts.tray.open() : texts.tray.close());
        item->setObjectName(QUuid::createUuid().toString(QUuid::WithoutBraces));  // a fresh item id
        item->setData(trayEntryKey(entry));
        connect(item, &QAction::triggered, this, [this, key = trayEntryKey(entry)] { onMenuItemClicked(key); });
    }

    icon_ = std::make_unique<QSystemTrayIcon>(image);
    // The icon does not take ownership of the menu; `menu_` has to keep it alive.
    icon_->setContextMenu(menu_.get());  // right click opens it
    icon_->setToolTip(texts.appName());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click counts; double clicks and context requests also arrive here and are
        // left alone.
        if (reason == QSystemTrayIcon::Trigger) onIconClicked();
    });
    icon_->show();
    return {};
}

void AppTray::onIconClicked() {
    if (platform_ == Platform::MacOs) {
        // `init` creates the menu before the icon, so an existing icon means there is a menu to
        // open.
        if (icon_) menu_->popup(icon_->geometry().center());
        return;
    }
    hooks_.showFromTray();
}

void AppTray::onMenuItemClicked(const QString& key) {
    const std::optional<TrayEntry> entry = trayEntryFromKey(key);
    if (!entry) return;
    switch (*entry) {
        case TrayEntry::open: hooks_.showFromTray(); break;
        case TrayEntry::close: hooks_.exitProcess(); break;
    }
}

std::unique_ptr<AppTray> initTray(AppTray::Hooks hooks, Platform platform) {
    // A platform without a tray is an expected case and is not logged, unlike a failed setup.
    if (!checkPlatformHasTray(platform)) return nullptr;
    auto tray = std::make_unique<AppTray>(std::move(hooks), platform);
    const Status made = tray->init();
    if (!made.ok()) {
        trayLog.warning(QStringLiteral("Failed to init tray"), made.error().message);
        return nullptr;
    }
    return tray;
}

}  // namespace qm

/*
 * Chooses icons, colours and texts for a device and its connection state, and builds a list tile
 * from them. DeviceListTile only makes three parts, an icon, the alias and a row of badges, and
 * hands them to CustomListTile, which arranges them and paints the background. The free functions
 * keep no state and serve other views as well.
 */
#include "ui/views/device_views.h"

#include "core/foundation/device_icon.h"
#include "core/i18n/translations.h"
#include "ui/views/elided_label.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

// The platform decides first and the device type only when the platform is unknown: an Android
// device gets the phone whatever its type, while an unknown platform of type server gets the
// server icon.
IconKind deviceIconKind(const Device& device) {
    switch (getDeviceIcon(device)) {
        case DeviceIcon::windows: return IconKind::windowsLogo;
        case DeviceIcon::linux: return IconKind::terminal;
        case DeviceIcon::mac: return IconKind::laptop;
        case DeviceIcon::ios:
        case DeviceIcon::ohos:
        case DeviceIcon::android: return IconKind::phone;
        case DeviceIcon::unknown: break;
    }
    switch (device.deviceType) {
        case DeviceType::web: return IconKind::web;
        case DeviceType::server:
        case DeviceType::headless: return IconKind::server;
        case DeviceType::desktop: return IconKind::desktop;
        case DeviceType::mobile: return IconKind::phone;
        case DeviceType::unknown: break;
    }
    return IconKind::unknownDevice;
}

IconKind connectionStateIcon(DeviceConnectionState state) {
    return state == DeviceConnectionState::lanOnline ? IconKind::wifi : IconKind::wifiOff;
}

QColor connectionStateColor(DeviceConnectionState state) {
    // As in the icon and text functions beside it, any state other than lanOnline counts as
    // offline.
    return state == DeviceConnectionState::lanOnline ? QColor(0x2E, 0x9D, 0x4F) : QColor(0x9E, 0x9E, 0x9E);
}

QString connectionStateText(DeviceConnectionState state) {
    return state == DeviceConnectionState::lanOnline ? t().general.online() : t().general.offline();
}

QColor idleCardColor(const QWidget* widget) {
    return themeColors(widget).dark ? QColor(0xFF181818u) : QColor(0xFFF1F1F1u);
}

// Keeps what follows the last dot, so an address ending in .23 gives #23. Without a dot
// lastIndexOf() returns -1, the cut starts at 0 and the whole text is kept.
QString shortAddressBadge(const QString& ip) { return u'#' + ip.mid(ip.lastIndexOf(u'.') + 1); }

DeviceBadge::DeviceBadge(const QString& label, const QColor& color, QWidget* parent) : QWidget(parent), label_(label) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(label, this);
    setTextStyle(text, 14, QFont::Normal, color);
    layout->addWidget(text);
}

CustomListTile::CustomListTile(QWidget* leading, QWidget* title, QWidget* subtitle, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(15);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(title);
    column->addWidget(subtitle);
    // Until this call the column belongs to no widget; adding it makes the title and the subtitle
    // children of the tile.
    row->addLayout(column, 1);
}

void CustomListTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), idleCardColor(this));
}

namespace {

QWidget* deviceIconView(const Device& device, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    // The application's ratio is the highest of all screens, so the icon stays sharp on each of
    // them.
    icon->setPixmap(iconPixmap(deviceIconKind(device), themeColors(parent).onBackground, 32, qApp->devicePixelRatio()));
    return icon;
}

QWidget* tileTitle(const Device& device, QWidget* parent) {
    auto* title = new ElidedLabel(device.alias, parent);
    setTextStyle(title, 16);
    return title;
}

QWidget* tileBadges(const Device& device, QWidget* parent) {
    auto* badges = new QWidget(parent);
    auto* row = new QHBoxLayout(badges);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QColor color = themeColors(parent).muted;
    row->addWidget(new DeviceBadge(shortAddressBadge(device.ip), color, badges));
    // The model is optional, and without it the address badge stands alone.
    if (device.deviceModel) row->addWidget(new DeviceBadge(*device.deviceModel, color, badges));
    // Takes the spare width, so the badges stay together at the leading edge.
    row->addStretch(1);
    return badges;
}

}  // namespace

// The parts are made before the base class is constructed, so the tile can't be their parent yet.
// They start under the tile's own parent and move into the tile when CustomListTile adds them to
// its layout.
DeviceListTile::DeviceListTile(const Device& device, QWidget* parent)
    : CustomListTile(deviceIconView(device, parent), tileTitle(device, parent), tileBadges(device, parent), parent) {}

}  // namespace qm

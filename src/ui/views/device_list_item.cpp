/*
 * Shows one device as a card and turns mouse, keyboard and menu input into a tap or into calls on
 * DeviceListServices. What the card says is read from the services by rebuild(), which runs at the
 * end of construction, when the pointer enters or leaves, and when a watched clipboard setting has
 * changed for this item. Its look follows from selectionColor_, pressed_ and hovered_, which the
 * colour methods consult at each paint. A left press starts longPress_: a release before it fires
 * is a tap, while its firing opens the menu. Answers from the services may come after the item is
 * gone, so the callbacks hold a QPointer to it.
 */
#include "ui/views/device_list_item.h"

#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/views/device_views.h"
#include "ui/views/elided_label.h"
#include "ui/views/icons.h"
#include "ui/views/long_press.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* makeBadge(IconKind icon, const QColor& color, QWidget* parent) {
    auto* badge = new QLabel(parent);
    // Larger than the 14 px icon, so that the faint background in the icon's own colour shows
    // around it.
    badge->setFixedSize(22, 18);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(iconPixmap(icon, color, 14, parent->devicePixelRatioF()));
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 5px; }").arg(cssColor(withOpacity(color, 0.10))));
    return badge;
}

}  // namespace

DeviceListItem::DeviceListItem(Device device, std::function<void()> onTap, std::optional<QColor> selectionColor,
                               std::optional<QString> subtitle, DeviceListServices& services, QWidget* parent)
    : QWidget(parent),
      device_(std::move(device)),
      onTap_(std::move(onTap)),
      selectionColor_(std::move(selectionColor)),
      subtitle_(std::move(subtitle)),
      services_(services),
      icon_(new QLabel(this)),
      name_(new ElidedLabel(this)),
      lanBadge_(nullptr),
      cloudBadge_(nullptr),
      subtitleLabel_(new ElidedLabel(this)),
      syncLabel_(new QLabel(this)),
      shadow_(new QGraphicsDropShadowEffect(this)) {
    installActivatableAccessibility();
    setObjectName(QStringLiteral("deviceListItem"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(68);
    shadow_->setColor(withOpacity(Qt::black, 0.05));
    shadow_->setOffset(0, 2);
    shadow_->setBlurRadius(8);
    // The widget owns the effect from here on. It is made once, and rebuild() only switches it on
    // and off.
    setGraphicsEffect(shadow_);

    icon_->setFixedSize(40, 40);
    icon_->setAlignment(Qt::AlignCenter);
    const ThemeColors colors = themeColors(this);
    icon_->setPixmap(iconPixmap(deviceIconKind(device_), colors.onBackground, 30, devicePixelRatioF()));

    setTextStyle(name_, 15, QFont::DemiBold);
    setTextStyle(subtitleLabel_, 13, QFont::Normal, colors.muted);
    setTextStyle(syncLabel_, 12, QFont::Normal, colors.primary);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    // The name takes the spare width, so the badges keep their size beside it.
    nameRow->addWidget(name_, 1);
    // Made in the online look only to have a start; the rebuild() that ends the constructor sets
    // the real state.
    lanBadge_ = makeBadge(IconKind::wifi, connectionStateColor(DeviceConnectionState::lanOnline), this);
    nameRow->addWidget(lanBadge_);
    cloudBadge_ = makeBadge(IconKind::cloud, QColor(0x21, 0x96, 0xF3), this);
    nameRow->addWidget(cloudBadge_);
    column->addLayout(nameRow);
    auto* subtitleRow = new QHBoxLayout;
    subtitleRow->setSpacing(8);
    subtitleRow->addWidget(subtitleLabel_, 1);
    subtitleRow->addWidget(syncLabel_);
    column->addLayout(subtitleRow);
    row->addLayout(column, 1);

    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    connect(&longPress_, &QTimer::timeout, this, [this] {
        // The press ends before the menu opens, because the menu blocks until it is closed and the
        // card would look pressed all that time. The later release then finds no press and doesn't
        // tap.
        setPressed(false);
        openMenuAt(mapToGlobal(rect().center()));
    });
    // Every item hears every device's setting: only a change of its own is worth a redraw.
    services_.watchClipboardSettings(this, [this] {
        if (readClipboardSetting()) rebuild();
    });
    // Needs the labels, badges and shadow made above, as it writes to them.
    rebuild();
}

bool DeviceListItem::readClipboardSetting() {
    const bool switchedOn = services_.clipboardSyncSwitchedOn();
    const bool switched = switchedOn != switchedOn_;
    // Stored before the early returns below, so that each of them can still report a change of the
    // switch.
    switchedOn_ = switchedOn;
    // Without an entry for the device the flag keeps what it had.
    if (!device_.did) return switched;
    const std::optional<bool> allowed = services_.clipboardSettingOf(*device_.did);
    // No setting is not the same as a setting of false: with clipboardSyncOn_ true, a missing one
    // leaves it true, while false clears it and reports a change.
    if (!allowed || *allowed == clipboardSyncOn_) return switched;
    clipboardSyncOn_ = *allowed;
    return true;
}

QString DeviceListItem::getDeviceAlias() const {
    if (device_.did) {
        // The alias held under the device's did wins over the copy in device_, which was taken
        // when the item was made.
        if (const std::optional<Device> known = services_.getParcelnetDevice(*device_.did)) return known->alias;
    }
    return device_.alias;
}

DeviceConnectionState DeviceListItem::getLanConnectionState() const {
    // The LAN state is looked up by fingerprint, so it works for a device without a did too.
    return services_.onlineFingerprints().contains(device_.fingerprint) ? DeviceConnectionState::lanOnline
                                                                        : DeviceConnectionState::lanOffline;
}

bool DeviceListItem::isMyDevice() const { return services_.isMyDevice(device_); }

// The settings are read first because the accessible description and the sync label depend on
// them. The result is ignored, since everything is refreshed here anyway. Callers must set
// hovered_ beforehand, as the shadow follows it.
void DeviceListItem::rebuild() {
    (void)readClipboardSetting();
    const QString alias = getDeviceAlias();
    name_->setText(alias);
    const DeviceConnectionState lan = getLanConnectionState();
    setAccessibleName(spokenName(alias, lan));
    // An agreement alone moves nothing while this device's switch is off: the row says it syncs
    // only while it does.
    setAccessibleDescription(showsClipboardSyncing() ? t().general.clipboardAutoSyncing() : QString());
    const QColor lanColor = connectionStateColor(lan);
    lanBadge_->setPixmap(iconPixmap(connectionStateIcon(lan), lanColor, 14, devicePixelRatioF()));
    lanBadge_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 5px; }").arg(cssColor(withOpacity(lanColor, 0.10))));
    lanBadge_->setToolTip(connectionStateText(lan));
    cloudBadge_->setVisible(isMyDevice());
    subtitleLabel_->setText(subtitle_.value_or(QString()));
    syncLabel_->setText(t().general.clipboardAutoSyncing());
    syncLabel_->setVisible(showsClipboardSyncing());
    // Only the text role is replaced in a copy of the palette, so the label's other colours stay.
    QPalette namePalette = name_->palette();
    namePalette.setColor(QPalette::WindowText, nameColor());
    name_->setPalette(namePalette);
    shadow_->setEnabled(hasShadow());
    update();
}

QString DeviceListItem::spokenName(const QString& alias, DeviceConnectionState lan) const {
    QStringList parts{alias, connectionStateText(lan)};
    // An empty subtitle is left out, or the spoken name would end in a stray comma.
    if (subtitle_ && !subtitle_->isEmpty()) parts << *subtitle_;
    return parts.join(QStringLiteral(", "));
}

QAccessible::State DeviceListItem::accessibleState() const {
    QAccessible::State state;
    state.selectable = true;
    // The presence of a selection colour is also the selected flag; there is no separate one.
    state.selected = selectionColor_.has_value();
    return state;
}

void DeviceListItem::activate() {
    // The callback may be empty, and calling an empty std::function throws.
    if (onTap_) onTap_();
}

void DeviceListItem::openMenu() { openMenuAt(mapToGlobal(rect().center())); }

QColor DeviceListItem::backgroundColor() const {
    const ThemeColors colors = themeColors(this);
    // The order is the precedence: selection, press, hover, idle. A pressed card is normally
    // hovered as well, so testing hover first would hide the press; a selected card keeps its
    // colour throughout.
    if (selectionColor_) return *selectionColor_;
    if (pressed_) return withOpacity(colors.primary, 0.10);
    if (hovered_) return colors.surface;
    return idleCardColor(this);
}

QColor DeviceListItem::borderColor() const {
    const ThemeColors colors = themeColors(this);
    if (selectionColor_) return colors.primary;
    if (hovered_) return withOpacity(colors.outline, 0.30);
    return Qt::transparent;
}

QColor DeviceListItem::nameColor() const {
    const ThemeColors colors = themeColors(this);
    if (selectionColor_) return colors.primary;
    return colors.dark ? QColor(0xFFE4E4E4u) : colors.onBackground;
}

void DeviceListItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(backgroundColor());
    // The 1 px pen is centred on the outline, so half a pixel of inset keeps it whole: on a card
    // 300 px wide the outline runs from 0.5 to 299.5 and the stroke covers 0 to 300.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // Drawn last and further in, so neither the fill nor the border covers the ring.
    if (hasFocus()) paintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 10, this);
}

void DeviceListItem::enterEvent(QEnterEvent* event) {
    // Set before rebuild(), which reads it for the shadow. Hovering thereby also refreshes the
    // alias and the LAN state.
    hovered_ = true;
    rebuild();
    QWidget::enterEvent(event);
}

void DeviceListItem::leaveEvent(QEvent* event) {
    hovered_ = false;
    rebuild();
    QWidget::leaveEvent(event);
}

void DeviceListItem::setPressed(bool pressed) {
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    // A press changes nothing but the background, so a repaint is enough and the services aren't
    // asked.
    update();
}

void DeviceListItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setPressed(true);
        longPress_.start();
    }
    QWidget::mousePressEvent(event);
}

void DeviceListItem::mouseReleaseEvent(QMouseEvent* event) {
    // Must be read before the two lines below, which stop the timer and clear the press. A timer
    // no longer active means that the long press has already opened the menu.
    const bool wasPressed = pressed_ && longPress_.isActive();
    longPress_.stop();
    setPressed(false);
    // Letting go outside the card cancels the tap.
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    QWidget::mouseReleaseEvent(event);
}

void DeviceListItem::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key reports the mouse pointer's place; the menu belongs beside the item.
    if (event->reason() == QContextMenuEvent::Keyboard) openMenu();
    else openMenuAt(event->globalPos());
}

void DeviceListItem::keyPressEvent(QKeyEvent* event) {
    // Keys not handled go to QWidget, which ignores them so that the parent can take them.
    if (!handleActivationKey(*this, event)) QWidget::keyPressEvent(event);
}

void DeviceListItem::focusInEvent(QFocusEvent* event) {
    // The focus ring exists only in paintEvent(), so gaining and losing focus each ask for a
    // repaint.
    update();
    QWidget::focusInEvent(event);
}

void DeviceListItem::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void DeviceListItem::openMenuAt(const QPoint& globalPosition) {
    const std::unique_ptr<QMenu> menu = buildMenu();
    menu->exec(globalPosition);
}

std::unique_ptr<QMenu> DeviceListItem::buildMenu() {
    auto menu = std::make_unique<QMenu>(this);
    const Strings& strings = t();
    // The wording follows the agreement with the device alone. With this device's own switch off,
    // the row shows no sync label, yet the menu still offers to end the agreement.
    const QString syncText = clipboardSyncOn_ ? strings.general.terminateClipboardSync() : strings.general.requestClipboardSync();
    // Kicking off is offered for one's own devices only; clearing records and deleting the session
    // only for the others.
    if (isMyDevice()) {
        menu->addAction(strings.general.kickOffDevice(), this, &DeviceListItem::kickOffDevice);
        menu->addAction(syncText, this, &DeviceListItem::handleSyncClipboard);
    } else {
        menu->addAction(syncText, this, &DeviceListItem::handleSyncClipboard);
        menu->addAction(strings.general.clearRecords(), this, &DeviceListItem::handleClear);
        menu->addAction(strings.general.deleteSession(), this, &DeviceListItem::handleDeleteChat);
    }
    return menu;
}

void DeviceListItem::handleSyncClipboard() {
    const Device self = services_.thisDevice();
    const QPointer<DeviceListItem> guard(this);
    // The entry is a toggle, but it asks for the setting as it is now instead of relying on
    // clipboardSyncOn_: an answer of true leads to a request to disable, false to one to enable.
    services_.isDeviceDidClipboardEnabled(device_.did.value_or(QString()), [this, guard, self](bool enabledNow) {
        // Tested before the first use of services_ or device_, which are members and gone with the
        // item.
        if (!guard) return;
        const bool wish = !enabledNow;
        services_.enableClipboardSync(device_, self, wish, [this, guard, wish](bool agreed) {
            if (!guard) return;
            if (agreed) showToast(this, t().general.clipboardSyncEnabledSuccess());
            else if (wish) showToast(this, t().general.clipboardSyncRejected(), kLongToastDuration);
        });
    });
}

void DeviceListItem::handleClear() {
    const std::optional<DeleteResult> result =
        services_.showDeleteMsgAlertDialog(this, t().general.confirmClearSessionRecords(), true);
    // No result means the dialog was cancelled, and then nothing is removed. Otherwise the answer
    // also tells whether the files go too.
    if (!result) return;
    services_.removeByChatDevice(device_, result->deleteFiles);
}

void DeviceListItem::handleDeleteChat() { services_.removeNearbyDevice(device_); }

void DeviceListItem::kickOffDevice() {
    const QString did = device_.did.value_or(QString());
    const QPointer<DeviceListItem> guard(this);
    // Taken out of the item because a successful kick-off must still remove the device from the
    // cloud list when the item no longer exists; only the failure toast needs the item.
    DeviceListServices* services = &services_;  // outlives the item
    services_.kickOffDevice(did, [guard, services, did](const KickOffAnswer& answer) {
        // On failure the device stays in the list. KickOffAnswer starts with code -1, so an answer
        // nobody filled in counts as a failure.
        if (answer.code != 0) {
            if (guard) showToast(guard, t().general.kickOffDeviceFailed() + isolateValue(answer.msg));
            return;
        }
        services->removeCloudDevice(did);
    });
}

}  // namespace qm

#pragma once

#include "core/foundation/device.h"
#include "core/foundation/wire_enums.h"
#include "ui/dialogs/delete_msg_alert_dialog.h"
#include "ui/views/activatable.h"

#include <QColor>
#include <QMetaObject>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsDropShadowEffect;
class QLabel;
class QMenu;

namespace qm {

class ElidedLabel;

// The backend's answer to a kick-off: code 0 on success.
struct KickOffAnswer {
    int code = -1;
    QString msg;
};

// What a device list item reads and calls in the rest of the program.
class DeviceListServices {
public:
    virtual ~DeviceListServices() = default;

    // The per-device clipboard setting held for `did`, if any; this device's own clipboard-sync
    // switch, without which no agreement syncs anything; and a watch of changes to either.
    virtual std::optional<bool> clipboardSettingOf(const QString& did) const = 0;
    virtual bool clipboardSyncSwitchedOn() const = 0;
    virtual QMetaObject::Connection watchClipboardSettings(const QObject* context, std::function<void()> changed) = 0;
    // Cached setting, else the stored one, else false.
    virtual void isDeviceDidClipboardEnabled(const QString& did, std::function<void(bool)> answer) = 0;
    virtual QSet<QString> onlineFingerprints() const = 0;
    virtual bool isMyDevice(const Device& device) const = 0;
    virtual std::optional<Device> getParcelnetDevice(const QString& did) const = 0;
    virtual void removeCloudDevice(const QString& did) = 0;
    // This device as a peer sees it.
    virtual Device thisDevice() const = 0;
    virtual void enableClipboardSync(const Device& peer, const Device& self, bool enable, std::function<void(bool)> done) = 0;
    virtual void removeNearbyDevice(const Device& device) = 0;
    virtual void removeByChatDevice(const Device& device, bool deleteFiles) = 0;
    virtual void kickOffDevice(const QString& did, std::function<void(KickOffAnswer)> done) = 0;
    // The confirm-delete dialog; nothing when it was cancelled or dismissed.
    virtual std::optional<DeleteResult> showDeleteMsgAlertDialog(QWidget* parent, const QString& text, bool withCheckBox) = 0;
};

// One peer in the connections list: icon, name with its LAN and cloud badges, the newest message
// and the clipboard-sync label; hover, press and focus feedback; a menu on right click, long
// press, the Menu key or Shift+F10. Enter and Space tap it.
class DeviceListItem : public QWidget, public Activatable {
    Q_OBJECT
public:
    DeviceListItem(Device device, std::function<void()> onTap, std::optional<QColor> selectionColor,
                   std::optional<QString> subtitle, DeviceListServices& services, QWidget* parent = nullptr);

    QString getDeviceAlias() const;
    DeviceConnectionState getLanConnectionState() const;
    bool isMyDevice() const;
    bool isClipboardSyncEnabled() const { return clipboardSyncOn_; }
    // Whether the row says the clipboard syncs: agreed with the device and switched on here.
    bool showsClipboardSyncing() const { return clipboardSyncOn_ && switchedOn_; }

    // The menu as it stands now; each action runs its entry.
    std::unique_ptr<QMenu> buildMenu();

    void handleSyncClipboard();
    void handleClear();
    void handleDeleteChat();
    void kickOffDevice();

    // The colours of the current look (for the paint and for tests).
    QColor backgroundColor() const;
    QColor borderColor() const;
    QColor nameColor() const;
    bool hasShadow() const { return hovered_ || selectionColor_.has_value(); }

    // Reads the watched state again and redraws.
    void rebuild();

    const Device& device() const { return device_; }

    void activate() override;
    bool hasMenu() const override { return true; }
    void openMenu() override;
    QAccessible::State accessibleState() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Takes the stored clipboard setting of the device and this device's switch; true when
    // either changed.
    bool readClipboardSetting();
    void setPressed(bool pressed);
    void openMenuAt(const QPoint& globalPosition);
    // What a screen reader says: name, LAN state and the newest message.
    QString spokenName(const QString& alias, DeviceConnectionState lan) const;

    Device device_;
    std::function<void()> onTap_;
    std::optional<QColor> selectionColor_;
    std::optional<QString> subtitle_;
    DeviceListServices& services_;

    bool clipboardSyncOn_ = false;
    bool switchedOn_ = false;
    bool hovered_ = false;
    bool pressed_ = false;

    QLabel* icon_;
    ElidedLabel* name_;
    QLabel* lanBadge_;
    QLabel* cloudBadge_;
    ElidedLabel* subtitleLabel_;
    QLabel* syncLabel_;
    QGraphicsDropShadowEffect* shadow_;
    QTimer longPress_;
};

}  // namespace qm

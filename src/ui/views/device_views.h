#pragma once

#include "core/foundation/device.h"
#include "core/foundation/wire_enums.h"
#include "ui/views/icons.h"

#include <QColor>
#include <QWidget>

namespace qm {

// The picture a device is shown with, from its model and type.
IconKind deviceIconKind(const Device& device);

// The icon and colour of a LAN reachability state.
IconKind connectionStateIcon(DeviceConnectionState state);
QColor connectionStateColor(DeviceConnectionState state);
// Its words in the window's language: "Online" or "Offline".
QString connectionStateText(DeviceConnectionState state);

// The background of an idle device card: 0xFFF1F1F1 in the light theme, 0xFF181818 in the dark.
QColor idleCardColor(const QWidget* widget);

// "#" and the last dot-separated part of the address ("#23" for 192.168.1.23).
QString shortAddressBadge(const QString& ip);

// A small label in a given colour, 14 px, without inset.
class DeviceBadge : public QWidget {
    Q_OBJECT
public:
    DeviceBadge(const QString& label, const QColor& color, QWidget* parent = nullptr);
    QString text() const { return label_; }

private:
    QString label_;
};

// A plain card of a leading view, a 15 px gap and a column of title, 6 px gap and subtitle,
// inset 15 px, square corners; it reacts to no tap.
class CustomListTile : public QWidget {
    Q_OBJECT
public:
    CustomListTile(QWidget* leading, QWidget* title, QWidget* subtitle, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The read-only tile of a target device: its icon, its alias and badges of its short address and
// its model.
class DeviceListTile : public CustomListTile {
    Q_OBJECT
public:
    explicit DeviceListTile(const Device& device, QWidget* parent = nullptr);
};

}  // namespace qm

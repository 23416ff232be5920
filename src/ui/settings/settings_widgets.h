#pragma once

#include "ui/views/card.h"
#include "ui/views/icons.h"
#include "ui/views/setting_tile.h"

#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace qm {

class ToggleSwitch;

// A rounded card whose header row shows a small tinted icon and the section's title, with its
// tiles below.
class SettingsSection : public Card {
    Q_OBJECT
public:
    SettingsSection(IconKind icon, const QString& title, QWidget* parent);
    void addTile(QWidget* tile);

private:
    QVBoxLayout* column_;
};

// A scrolling page column inset 16 px; `column` receives its rows.
QWidget* makeSettingsScroll(QWidget* parent, QVBoxLayout*& column);

// The 14 px lead line under a page's title, at 60 % opacity.
QLabel* makeLeadLine(const QString& text, QWidget* parent);

// Title and subtitle with a switch at the end. A tap calls `onChanged` with the opposite of the
// shown value; the switch moves only when its screen shows the stored change.
SettingTile* makeSwitchTile(const QString& objectName, const QString& title, const QString& subtitle, bool value,
                            std::function<void(bool)> onChanged, QWidget* parent);
ToggleSwitch* switchOf(const SettingTile* tile);
// Greys out a switch row that has no effect here and says why in its subtitle.
void disableSwitchTile(SettingTile* tile, const QString& reason);

// An icon, title and subtitle, optionally a red badge after them, and a chevron; a tap calls `onTap`.
SettingTile* makeNavigationTile(const QString& objectName, IconKind icon, const QColor& iconColor, const QString& title,
                                const QString& subtitle, std::function<void()> onTap, QWidget* parent,
                                const QString& badge = {});

// A small tinted chip with a value, as a choice row shows its current choice.
QLabel* makeValueChip(const QString& text, QWidget* parent);

}  // namespace qm

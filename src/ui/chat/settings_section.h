#pragma once

#include "ui/views/icons.h"
#include "ui/views/setting_tile.h"

#include <QString>

class QVBoxLayout;
class QWidget;

namespace qm {

// The title of a group of settings rows: its icon and title in the primary colour.
QWidget* settingsSectionTitle(IconKind icon, const QString& title, QWidget* parent);

// Fills `page` with a scrolling column that starts with the muted `lead` line; gives the column,
// whose parent widget holds the rows.
QVBoxLayout* settingsPageColumn(QWidget* page, const QString& lead);

}  // namespace qm

#pragma once

#include "ui/views/icons.h"
#include "ui/views/setting_tile.h"

#include <QString>

class QWidget;

namespace qm {

// The title of a group of settings rows: its icon and title in the primary colour.
QWidget* settingsSectionTitle(IconKind icon, const QString& title, QWidget* parent);

}  // namespace qm

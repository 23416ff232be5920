#pragma once

#include "ui/theme/theme.h"

#include <QPalette>
#include <QString>

#include <optional>

class QApplication;

namespace qm {

// The toolkit palette of a theme: every colour role taken from the theme's scheme.
QPalette paletteFor(const AppTheme& theme);

// Shapes and spacing of the standard controls (text fields, buttons, dialogs, menus, tooltips),
// coloured only with the theme's own colours.
QString styleSheetFor(const AppTheme& theme);

// The toolkit style the themes are drawn with; set once, before the first theme.
void useFusionStyle();

// Draws the whole application with the theme's palette, style sheet and font.
void applyTheme(QApplication& application, const AppTheme& theme);

// The scheme of the theme applied last, for the colours the palette has no role for (the
// container colours); none before the first theme.
const std::optional<ColorScheme>& appliedColorScheme();

}  // namespace qm

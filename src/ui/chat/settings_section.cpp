#include "ui/chat/settings_section.h"

#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qm {

QWidget* settingsSectionTitle(IconKind icon, const QString& title, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 6);
    row->setSpacing(8);
    const ThemeColors colors = themeColors(parent);
    auto* iconLabel = new QLabel(header);
    iconLabel->setPixmap(iconPixmap(icon, colors.primary, 20, parent->devicePixelRatioF()));
    auto* text = new QLabel(title, header);
    setTextStyle(text, 16, QFont::DemiBold, colors.primary);
    row->addWidget(iconLabel);
    row->addWidget(text, 1);
    return header;
}

}  // namespace qm

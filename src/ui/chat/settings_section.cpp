/*
 * Builds the two shared pieces of a settings screen: the coloured heading above a group of rows,
 * and the scrolling page frame that the rows go into. A caller makes the column once per page,
 * then adds headings and rows to it.
 */
#include "ui/chat/settings_section.h"

#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

// `parent` must not be null, because its device pixel ratio decides how sharp the icon is drawn.
QWidget* settingsSectionTitle(IconKind icon, const QString& title, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 6);
    row->setSpacing(8);
    const ThemeColors colors = themeColors(parent);
    auto* iconLabel = new QLabel(header);
    iconLabel->setPixmap(iconPixmap(icon, colors.primary, 20, parent->devicePixelRatioF()));
    auto* text = makeLeadingLabel(title, header);
    setTextStyle(text, 16, QFont::DemiBold, colors.primary);
    row->addWidget(iconLabel);
    row->addWidget(text, 1);
    return header;
}

QVBoxLayout* settingsPageColumn(QWidget* page, const QString& lead) {
    // `page` must not have a layout yet, since Qt refuses a second one on the same widget.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    // Only a frame around the controls, which Tab reaches and scrolls into view: no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The body follows the viewport's width, so with the horizontal bar off the intro wraps
    // instead of being cut.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(8, 12, 8, 16);
    column->setSpacing(0);
    auto* intro = makeLeadingLabel(lead, body);
    intro->setWordWrap(true);
    intro->setContentsMargins(16, 0, 16, 0);
    setTextStyle(intro, 14, QFont::Normal, themeColors(page).muted);
    column->addWidget(intro);
    return column;
}

}  // namespace qm

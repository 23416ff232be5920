/*
 * Makes the parts that the settings pages are put together from: a titled card, a scrolling page
 * column, and rows ending in a switch or a chevron. A page first asks for the scrolling column,
 * adds sections to it and then adds tiles to the sections. Each tile is one button over its whole
 * width, so what sits at its end either receives the row's click from it or lets the mouse through
 * to it. Nothing here stores a setting; a row only calls the function it was given.
 */
#include "ui/settings/settings_widgets.h"

#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

// The parent must not be null, as its theme colours and pixel ratio are read here. They are read
// once, so a section keeps the colours it was made with.
SettingsSection::SettingsSection(IconKind icon, const QString& title, QWidget* parent)
    : Card(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(4, 8, 4, 8);
    column_->setSpacing(0);
    const ThemeColors colors = themeColors(parent);
    auto* header = new QHBoxLayout;
    // These margins add to the column's own: the icon starts 4 + 16 = 20 px from the card's left
    // edge.
    header->setContentsMargins(16, 6, 16, 6);
    header->setSpacing(8);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(iconPixmap(icon, colors.primary, 18, parent->devicePixelRatioF()));
    auto* titleLabel = makeLeadingLabel(title, this);
    titleLabel->setWordWrap(true);
    setTextStyle(titleLabel, 16, QFont::DemiBold);
    header->addWidget(iconLabel);
    header->addWidget(titleLabel, 1);
    column_->addLayout(header);
}

// Rows appear in the order of the calls. A tile already made with this section as its parent is
// not moved; any other is taken over, and the section then owns it.
void SettingsSection::addTile(QWidget* tile) {
    tile->setParent(this);
    column_->addWidget(tile);
}

QWidget* makeSettingsScroll(QWidget* parent, QVBoxLayout*& column) {
    auto* scroll = new QScrollArea(parent);
    // The body follows the width of the viewport, so long labels wrap. Without this, text could
    // run out of reach, since the horizontal scroll bar is turned off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tabbing goes through the controls, which the area scrolls into view; it is no stop itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    return scroll;
}

QLabel* makeLeadLine(const QString& text, QWidget* parent) {
    auto* lead = makeLeadingLabel(text, parent);
    lead->setWordWrap(true);
    setTextStyle(lead, 14, QFont::Normal, withOpacity(themeColors(parent).onBackground, 0.6));
    return lead;
}

// A tap on the row clicks the switch, and the switch's click calls onChanged. With a shown value
// of false, onChanged gets true while the switch still shows false; the page made after the store
// then passes true as the value. onChanged must not be empty, because it is called without a test.
SettingTile* makeSwitchTile(const QString& objectName, const QString& title, const QString& subtitle, bool value,
                            std::function<void(bool)> onChanged, QWidget* parent) {
    auto* toggle = new ToggleSwitch;
    toggle->setChecked(value);
    toggle->setAccessibleName(title);
    toggle->setAccessibleDescription(subtitle);
    // The switch gets a name apart from its row's, so that each can be found alone: the row
    // "quickSave" holds "quickSaveSwitch".
    toggle->setObjectName(objectName + QStringLiteral("Switch"));
    auto* tile = new SettingTile(std::nullopt, {}, title, subtitle, toggle, parent);
    tile->setObjectName(objectName);
    // The switch is the row's one focus stop; a tap on the row flips it too.
    tile->setFocusPolicy(Qt::NoFocus);
    QObject::connect(tile, &QAbstractButton::clicked, toggle, &QAbstractButton::click);
    // The handler below negates isChecked(), which gives the wanted value only while a click
    // leaves the check state alone. If the switch flipped first, the old value would be reported.
    toggle->setControlled(true);
    QObject::connect(toggle, &QAbstractButton::clicked, toggle,
                     [toggle, onChanged = std::move(onChanged)] { onChanged(!toggle->isChecked()); });
    return tile;
}

// Searches all levels below the tile and gives null for a tile without a switch.
// disableSwitchTile() uses the result untested, so it must be given a switch row.
ToggleSwitch* switchOf(const SettingTile* tile) { return tile->findChild<ToggleSwitch*>(); }

void disableSwitchTile(SettingTile* tile, const QString& reason) {
    ToggleSwitch* toggle = switchOf(tile);
    // Shown off: it has no effect here, whatever is stored for a desktop where it has.
    toggle->setChecked(false);
    toggle->setAccessibleDescription(reason);
    tile->setSubtitle(reason);
    // Disabling the tile disables the switch inside it as well, so neither reacts to a tap. The
    // stored setting is not written: setChecked() does not emit clicked, the only signal tied to
    // onChanged.
    tile->setEnabled(false);
}

SettingTile* makeNavigationTile(const QString& objectName, IconKind icon, const QColor& iconColor, const QString& title,
                                const QString& subtitle, std::function<void()> onTap, QWidget* parent,
                                const QString& badge) {
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (!badge.isEmpty()) {
        auto* mark = new QLabel(badge, trailing);
        mark->setObjectName(QStringLiteral("badge"));
        mark->setStyleSheet(QStringLiteral("background:#E53935;color:white;border-radius:7px;padding:1px 6px;font-size:%1;")
                                .arg(cssFontSize(9)));
        row->addWidget(mark);
    }
    // The parent given here is not the final one: adding the chevron to the row moves it into the
    // trailing widget.
    row->addWidget(makeChevron(parent));
    // Clicks on the badge or the chevron pass through to the tile, so the row reacts over its full
    // width.
    trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* tile = new SettingTile(icon, iconColor, title, subtitle, trailing, parent);
    tile->setObjectName(objectName);
    // An empty onTap is allowed and gives a row that does nothing when tapped.
    QObject::connect(tile, &QAbstractButton::clicked, tile, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return tile;
}

// The chip lets the mouse through because it sits inside a tile that has to get the click itself.
QLabel* makeValueChip(const QString& text, QWidget* parent) {
    auto* chip = new QLabel(text, parent);
    const ThemeColors colors = themeColors(parent);
    chip->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:8px;padding:2px 8px;")
                            .arg(cssColor(withOpacity(colors.primary, 0.12)), cssColor(colors.primary)));
    setTextStyle(chip, 12, QFont::Medium);
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    return chip;
}

}  // namespace qm

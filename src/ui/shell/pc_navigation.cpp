/*
 * Lays out the navigation column and reports clicks as signals, without switching tabs itself: a
 * click emits the tab's index, and after construction the selection changes only through
 * setCurrentTab(). Texts and colours are renewed separately, by retranslate() and restyle(), while
 * the background is painted from the current theme. Icons, labels, buttons and emitted indexes
 * share one order.
 */
#include "ui/shell/pc_navigation.h"

#include "core/i18n/translations.h"
#include "ui/shell/nav_button.h"
#include "ui/views/activatable.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/theme_follower.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// The program's logo; the drawn mark when the image is not there.
QPixmap applicationMark(int size, qreal devicePixelRatio) {
    const QPixmap logo(QStringLiteral(":/assets/img/logo-256.png"));
    if (logo.isNull()) return iconPixmap(IconKind::appMark, Qt::white, size, devicePixelRatio);
    // Scaled in device pixels and then marked with the ratio: size 36 at ratio 2 gives up to 72
    // pixels, drawn as 36. Without the mark it would appear twice as large.
    QPixmap scaled = logo.scaled(QSize(size, size) * devicePixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

}  // namespace

PcNavigation::PcNavigation(QWidget* parent)
    : QWidget(parent), mark_(new QLabel(this)), name_(new QLabel(this)), settings_(new QToolButton(this)) {
    setObjectName(QStringLiteral("pcNavigation"));
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    // Side margins of 2 leave 76 of the 80 pixels for the contents.
    column->setContentsMargins(2, 18, 2, 14);
    column->setSpacing(6);

    mark_->setAlignment(Qt::AlignCenter);
    mark_->setPixmap(applicationMark(36, devicePixelRatioF()));
    mark_->setAccessibleName(QStringLiteral("Quillmoss"));
    column->addWidget(mark_, 0, Qt::AlignHCenter);

    name_->setAlignment(Qt::AlignCenter);
    setTextStyle(name_, 12, QFont::Bold);
    column->addWidget(name_);
    column->addSpacing(18);

    // Position is the tab index, so a change of order here must also be made in the labels of
    // retranslate() and in the page stack of PCHomePage.
    const std::array<IconKind, 3> icons{IconKind::link, IconKind::folder, IconKind::copy};
    for (int index = 0; index < 3; ++index) {
        auto* button = new NavButton(icons[static_cast<size_t>(index)], this);
        button->setObjectName(QStringLiteral("navTab%1").arg(index));
        // The index is captured by value, as the loop variable is gone when a click comes.
        connect(button, &QAbstractButton::clicked, this, [this, index] { emit tabSelected(index); });
        buttons_[static_cast<size_t>(index)] = button;
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    // Takes up the free height and so keeps the settings button at the bottom.
    column->addStretch(1);

    settings_->setObjectName(QStringLiteral("navSettings"));
    settings_->setAutoRaise(true);
    settings_->setCursor(Qt::PointingHandCursor);
    settings_->setIconSize(QSize(24, 24));
    settings_->setFixedSize(44, 44);
    connect(settings_, &QToolButton::clicked, this, &PcNavigation::settingsRequested);
    column->addWidget(settings_, 0, Qt::AlignHCenter);

    buttons_[0]->setSelected(true);
    followTheme(this, [this] { restyle(); });
    // Fills in all texts, so it must follow the creation of every button and label.
    retranslate();
}

void PcNavigation::setCurrentTab(HomeTab tab) {
    // Every button is told, so the old one is deselected in the same pass. A tab whose index is
    // outside 0 to 2 leaves none selected.
    for (int index = 0; index < 3; ++index) buttons_[static_cast<size_t>(index)]->setSelected(index == homeTabIndex(tab));
}

void PcNavigation::retranslate() {
    const Strings& strings = t();
    name_->setText(strings.appName());
    const std::array<QString, 3> labels{strings.pcNavigation.connections(), strings.pcNavigation.fileManager(),
                                        strings.pcNavigation.clipboard()};
    for (size_t index = 0; index < labels.size(); ++index) {
        buttons_[index]->setText(labels[index]);
        buttons_[index]->setAccessibleName(labels[index]);
        buttons_[index]->setToolTip(labels[index]);
    }
    settings_->setToolTip(strings.general.settingsTooltip());
    settings_->setAccessibleName(strings.general.settingsTooltip());
}

// The colours become part of the icon and the style sheet, so both have to be made again when the
// theme changes.
void PcNavigation::restyle() {
    const ThemeColors colors = themeColors(this);
    settings_->setIcon(makeIcon(IconKind::settings, colors.muted));
    // arg() fills in the hover colour before the focus rule is joined on, so nothing in that rule
    // can be taken for a placeholder.
    settings_->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 12px; }"
                                            "QToolButton:hover { background: %1; }")
                                 .arg(cssColor(withOpacity(colors.onBackground, 0.07))) +
                             focusRingRule(QStringLiteral("QToolButton"), this));
}

void PcNavigation::paintEvent(QPaintEvent*) {
    const ThemeColors colors = themeColors(this);
    QPainter p(this);
    p.fillRect(rect(), colors.surface);
    p.setPen(withOpacity(colors.onBackground, 0.08));
    // The line belongs on the side facing the pages: x is 79 in a left-to-right layout and 0 in a
    // right-to-left one.
    const int edge = layoutDirection() == Qt::LeftToRight ? width() - 1 : 0;
    p.drawLine(edge, 0, edge, height());
}

}  // namespace qm

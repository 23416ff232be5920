/*
 * Lays out one button per home tab in a single box layout that serves as bottom bar, side rail or
 * titled rail. arrangeFor switches between these by changing the layout's direction, stretches and
 * fixed size, so the buttons are never rebuilt. A click only emits the tab's index; the highlight
 * moves when the owner answers with setCurrentTab. Painting reads the same bottomBar_ flag to
 * choose the side for the dividing line.
 */
#include "ui/shell/home_navigation.h"

#include "core/i18n/translations.h"
#include "ui/shell/nav_button.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qm {
namespace {

IconKind iconOf(HomeTab tab) {
    switch (tab) {
        case HomeTab::connections: return IconKind::link;
        case HomeTab::fileManager: return IconKind::folder;
        case HomeTab::clipboard: return IconKind::copy;
        case HomeTab::mine: return IconKind::person;
    }
    return IconKind::link;
}

}  // namespace

HomeNavigation::HomeNavigation(QWidget* parent)
    : QWidget(parent), row_(new QBoxLayout(QBoxLayout::LeftToRight, this)), title_(new QLabel(this)) {
    setObjectName(QStringLiteral("homeNavigation"));
    row_->setContentsMargins(2, 4, 2, 4);
    row_->setSpacing(4);
    title_->setObjectName(QStringLiteral("homeNavigationTitle"));
    title_->setAlignment(Qt::AlignCenter);
    setTextStyle(title_, kTitlePx, QFont::Bold);
    title_->setContentsMargins(0, kTitleGap, 0, kTitleGap);
    row_->addWidget(title_);
    for (const HomeTab tab : kHomeTabs) {
        auto* button = new NavButton(iconOf(tab), this);
        button->setObjectName(QStringLiteral("homeTab%1").arg(homeTabIndex(tab)));
        connect(button, &QAbstractButton::clicked, this, [this, tab] { emit tabSelected(homeTabIndex(tab)); });
        buttons_[static_cast<size_t>(homeTabIndex(tab))] = button;
        row_->addWidget(button, 1);
    }
    // This spacer must stay the last item of the row, because arrangeFor finds it at count() - 1.
    row_->addStretch(0);
    // These three calls go through buttons_, so they must follow the loop that fills it.
    setCurrentTab(HomeTab::connections);
    retranslate();
    arrangeFor(SizingInformation{.isNarrow = true});
}

void HomeNavigation::arrangeFor(const SizingInformation& sizing) {
    bottomBar_ = sizing.isNarrow;
    extended_ = sizing.isExtraWide;
    title_->setVisible(extended_);
    row_->setDirection(bottomBar_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The bar shares its width among the destinations; the rail keeps them at their height, at its top.
    for (NavButton* button : buttons_) row_->setStretchFactor(button, bottomBar_ ? 1 : 0);
    // In the rail the spacer takes all spare height and pushes the buttons to the top; in the bar
    // it takes nothing.
    row_->setStretch(row_->count() - 1, bottomBar_ ? 0 : 1);
    if (bottomBar_) {
        // A fixed width left over from the rail has to be lifted first, or the bar would stay 80
        // or 200 pixels wide. The other branch does the same for the height.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        // The 8 covers the row's top and bottom margins of 4 each: a 64 pixel button gives a bar
        // of 72.
        setFixedHeight(buttons_[0]->sizeHint().height() + 8);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(extended_ ? kExtendedRailWidth : kRailWidth);
    }
    update();
}

void HomeNavigation::setCurrentTab(HomeTab tab) {
    for (const HomeTab each : kHomeTabs) destination(each)->setSelected(each == tab);
}

void HomeNavigation::retranslate() {
    title_->setText(t().appName());
    for (const HomeTab tab : kHomeTabs) {
        const QString label = homeTabLabel(tab);
        destination(tab)->setText(label);
        destination(tab)->setAccessibleName(label);
        destination(tab)->setToolTip(label);
    }
}

void HomeNavigation::paintEvent(QPaintEvent*) {
    // The card colour, lifted off the page by a hairline on the side that faces it.
    const ThemeColors colors = themeColors(this);
    QPainter p(this);
    p.fillRect(rect(), colors.surface);
    p.setPen(withOpacity(colors.onBackground, 0.08));
    if (bottomBar_) {
        p.drawLine(0, 0, width(), 0);
    } else {
        // The rail stands at the start of the window, so its inner edge is x = 79 for a width of
        // 80 in left-to-right layouts and x = 0 in right-to-left ones.
        const int edge = layoutDirection() == Qt::LeftToRight ? width() - 1 : 0;
        p.drawLine(edge, 0, edge, height());
    }
}

}  // namespace qm

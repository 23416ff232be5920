/*
 * Puts the connections list and a pane for the selected item into one tab, side by side or one at
 * a time. Two separate paths drive it: showChoice() turns the outside selection into a Choice and
 * swaps the pane's page when that differs from the last one, while arrange() decides from the
 * widths and showsPane_ which parts are visible. Changes of selection, account, cloud devices or
 * language lead to the first path, and changes of size or direction to the second. In a narrow tab
 * a new choice or a tap runs both, so the pane comes forward.
 */
#include "ui/connections/pc_connections_tab.h"

#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/connections/connections_tab.h"
#include "ui/shell/placeholder_page.h"
#include "ui/views/arrow_icon.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/theme_follower.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kBackBarHeight = 44;

}  // namespace

// services_ is declared before tab_, so its copy is made before `services` is moved into the list.
// The pages, notifiers and callbacks used later are read from that copy.
PCConnectionsTab::PCConnectionsTab(ConnectionsServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      tab_(new ConnectionsTab(std::move(services), this)),
      paneColumn_(new QWidget(this)),
      backBar_(new QWidget(paneColumn_)),
      backToList_(new QToolButton(backBar_)),
      paneHost_(new QWidget(paneColumn_)),
      divider_(new QWidget(this)) {
    setObjectName(QStringLiteral("pcConnectionsTab"));
    auto* paneLayout = new QHBoxLayout(paneHost_);
    paneLayout->setContentsMargins(0, 0, 0, 0);

    backBar_->setFixedHeight(kBackBarHeight);
    auto* barRow = new QHBoxLayout(backBar_);
    barRow->setContentsMargins(8, 4, 8, 4);
    backToList_->setObjectName(QStringLiteral("backToList"));
    backToList_->setAutoRaise(true);
    backToList_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    backToList_->setIconSize(QSize(20, 20));
    setArrowIcon(backToList_, ArrowSense::back);
    connect(backToList_, &QToolButton::clicked, this, [this] { showPaneInNarrowTab(false); });
    barRow->addWidget(backToList_);
    barRow->addStretch(1);

    auto* paneColumn = new QVBoxLayout(paneColumn_);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    paneColumn->setSpacing(0);
    paneColumn->addWidget(backBar_);
    paneColumn->addWidget(paneHost_, 1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(tab_);
    row->addWidget(paneColumn_, 1);

    // A line over the pane's first pixel column, so the two fit exactly in 720 px.
    divider_->setFixedWidth(1);
    // A plain widget does not paint its own background, so without this the palette's Window
    // colour set below would not show as a line.
    divider_->setAutoFillBackground(true);
    followTheme(divider_, [this] {
        QPalette line = divider_->palette();
        line.setColor(QPalette::Window, withOpacity(themeColors(this).outline, 0.4));
        divider_->setPalette(line);
    });

    const auto follow = [this] { showChoice(); };
    if (services_.pcUIState) {
        // A new choice made elsewhere (a drive tile, a conversation opened for the user) is shown too.
        connect(services_.pcUIState, &NotifierSignals::changed, this, [this] {
            // Comparing with the earlier choice keeps the list in front when the notifier fires
            // without changing what the pane shows.
            const std::optional<Choice> before = choice_;
            showChoice();
            if (choice_ != before && paneKind() != PaneKind::nothing) showPaneInNarrowTab(true);
        });
    }
    // Covers a tap on the item already chosen: the choice stays equal then, so the comparison
    // above would not bring the pane forward.
    connect(tab_, &ConnectionsTab::itemChosen, this, [this] { showPaneInNarrowTab(true); });
    if (services_.self) connect(services_.self, &NotifierSignals::changed, this, follow);
    if (services_.user) connect(services_.user, &NotifierSignals::changed, this, follow);
    if (services_.cloudDevices) connect(services_.cloudDevices, &NotifierSignals::changed, this, follow);
    (void)Translations::of(this, [this](const Strings& strings) {
        backToList_->setText(strings.pcNavigation.connections());
        // Forgetting the choice forces a new page even for the same selection, since the empty
        // pane's label takes its text only when it is built.
        choice_.reset();
        showChoice();
    });
    backToList_->setText(t().pcNavigation.connections());
    showChoice();
    arrange();
}

QSize PCConnectionsTab::minimumSizeHint() const { return {0, QWidget::minimumSizeHint().height()}; }

void PCConnectionsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void PCConnectionsTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The divider is placed by hand in arrange(), not by the layout, so it must be moved to the
    // other side even when the size stays the same.
    if (event->type() == QEvent::LayoutDirectionChange) arrange();
}

void PCConnectionsTab::showPaneInNarrowTab(bool shown) {
    if (showsPane_ == shown) return;
    showsPane_ = shown;
    arrange();
    // Runs after arrange(), which refreshes sideBySide_ and makes the back button visible. Side by
    // side, nothing is covered and the focus stays where it is.
    if (!sideBySide_) (shown ? static_cast<QWidget*>(backToList_) : tab_)->setFocus(Qt::OtherFocusReason);
}

void PCConnectionsTab::arrange() {
    // Beside the navigation column the two fit from an extra-wide window on; the tab's own width
    // is checked too, so a tab placed elsewhere never cuts its pane.
    sideBySide_ = sizingForWidth(window()->width()).isExtraWide && width() >= kSideBySideWidth;
    if (sideBySide_) {
        tab_->setFixedWidth(kListWidth);
        paneHost_->setMinimumWidth(kPaneMinWidth);
    } else {
        // setFixedWidth() sets both the minimum and the maximum, so both are released here;
        // otherwise the list would stay 320 px wide in a narrow tab.
        tab_->setMinimumWidth(0);
        tab_->setMaximumWidth(QWIDGETSIZE_MAX);
        paneHost_->setMinimumWidth(0);
    }
    // showsPane_ is left alone while side by side, so a tab that becomes narrow again shows the
    // part that was last asked for.
    tab_->setAsideByLayout(!sideBySide_ && showsPane_);
    paneColumn_->setVisible(sideBySide_ || showsPane_);
    backBar_->setVisible(!sideBySide_);
    divider_->setVisible(sideBySide_);
    if (sideBySide_) {
        // Mirrors the line for right-to-left: in a tab 800 px wide it moves from x = 320 to x =
        // 479, just beside the list on the right.
        divider_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(kListWidth, 0, 1, height())));
        divider_->raise();
    }
}

PCConnectionsTab::Choice PCConnectionsTab::choose() const {
    const PCUIState selection = services_.pcUIState ? services_.pcUIState->state() : PCUIState{};
    const bool signedIn = services_.user && services_.user->isLogined();
    bool ownDevice = false;
    std::optional<Device> device = selection.currentChatDevice;
    if (device) {
        ownDevice = signedIn && services_.cloudDevices && device->did && services_.cloudDevices->hasCloudDevice(*device->did);
    } else if (services_.self) {
        device = services_.self->state();
    }
    // An own device wins over the file helper flag when both apply, and both come before a drive.
    // With the flag set and no chat device, the page gets this device from above.
    if (selection.isFileHelperSelected || ownDevice) {
        return {ownDevice ? PaneKind::ownDevice : PaneKind::fileHelper, device, nullptr};
    }
    if (selection.userPanInfo) return {PaneKind::drive, std::nullopt, selection.userPanInfo};
    // Tests the selection and not `device`, which may have been filled with this device and would
    // then never count as empty.
    if (!selection.currentChatDevice) return {PaneKind::nothing, std::nullopt, nullptr};
    return {PaneKind::localChat, selection.currentChatDevice, nullptr};
}

void PCConnectionsTab::showChoice() {
    Choice next = choose();
    // An equal choice keeps the present page, and with it whatever state the page holds.
    if (choice_ == next) return;
    QWidget* page = pageFor(next);
    page->setParent(paneHost_);
    if (pane_) {
        // replaceWidget() hands back the old layout item, which the caller must delete; the old
        // page itself is a separate object and goes in the next line.
        delete paneHost_->layout()->replaceWidget(pane_, page);
        delete pane_;
    } else {
        paneHost_->layout()->addWidget(page);
    }
    pane_ = page;
    choice_ = std::move(next);
}

QWidget* PCConnectionsTab::pageFor(const Choice& choice) {
    const ConnectionsPages& pages = services_.pages;
    const Device device = choice.device.value_or(Device{});
    switch (choice.kind) {
        case PaneKind::fileHelper:
        case PaneKind::ownDevice:
            if (pages.fileHelperPage) return pages.fileHelperPage(device, choice.kind == PaneKind::fileHelper);
            // The title is a function, so it carries its own copies of the kind and alias:
            // `choice` and `device` are gone once this method returns.
            return new PlaceholderPage(IconKind::cloud, [kind = choice.kind, alias = device.alias] {
                return kind == PaneKind::fileHelper ? t().general.myDevices() : alias;
            });
        case PaneKind::drive:
            if (pages.panManagerPage) return pages.panManagerPage(choice.drive);
            return new PlaceholderPage(IconKind::cloud, [] { return t().general.myCloudDrives(); });
        case PaneKind::localChat:
            if (pages.localChatPage) return pages.localChatPage(device);
            return new PlaceholderPage(IconKind::message, [alias = device.alias] { return alias; });
        case PaneKind::nothing: break;
    }
    auto* empty = new QLabel(t().general.noMessages());
    empty->setObjectName(QStringLiteral("paneEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    followTheme(empty, [empty] { setTextStyle(empty, 14, QFont::Normal, themeColors(empty->parentWidget()).muted); });
    return empty;
}

}  // namespace qm

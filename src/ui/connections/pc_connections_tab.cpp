#include "ui/connections/pc_connections_tab.h"

#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/connections/connections_tab.h"
#include "ui/shell/placeholder_page.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qm {

PCConnectionsTab::PCConnectionsTab(ConnectionsServices services, QWidget* parent)
    : QWidget(parent), services_(services), tab_(new ConnectionsTab(std::move(services), this)), paneHost_(new QWidget(this)) {
    setObjectName(QStringLiteral("pcConnectionsTab"));
    tab_->setFixedWidth(kListWidth);
    paneHost_->setMinimumWidth(kPaneMinWidth);
    auto* paneLayout = new QHBoxLayout(paneHost_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(tab_);
    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, withOpacity(themeColors(this).outline, 0.4));
    divider->setPalette(line);
    row->addWidget(divider);
    row->addWidget(paneHost_, 1);

    const auto follow = [this] { showChoice(); };
    if (services_.pcUIState) connect(services_.pcUIState, &NotifierSignals::changed, this, follow);
    if (services_.self) connect(services_.self, &NotifierSignals::changed, this, follow);
    if (services_.user) connect(services_.user, &NotifierSignals::changed, this, follow);
    if (services_.cloudDevices) connect(services_.cloudDevices, &NotifierSignals::changed, this, follow);
    (void)Translations::of(this, [this](const Strings&) {
        choice_.reset();
        showChoice();
    });
    showChoice();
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
    if (selection.isFileHelperSelected || ownDevice) {
        return {ownDevice ? PaneKind::ownDevice : PaneKind::fileHelper, device, nullptr};
    }
    if (selection.userPanInfo) return {PaneKind::drive, std::nullopt, selection.userPanInfo};
    if (!selection.currentChatDevice) return {PaneKind::nothing, std::nullopt, nullptr};
    return {PaneKind::localChat, selection.currentChatDevice, nullptr};
}

void PCConnectionsTab::showChoice() {
    Choice next = choose();
    if (choice_ == next) return;
    QWidget* page = pageFor(next);
    page->setParent(paneHost_);
    if (pane_) {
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
    setTextStyle(empty, 14, QFont::Normal, themeColors(this).muted);
    return empty;
}

}  // namespace qm

/*
 * Runs the home list of devices and drives: it turns the state of several notifiers into sections
 * of tiles and opens what is tapped. Notifier changes do not touch the tiles; they start one
 * shared timer, whose rebuild makes the sections anew, swaps them in and gives the focus back. A
 * refresh is a separate chain that goes from runRefresh through the cloud device fetch to one
 * probe after another and closes in endRefresh. create remakes the menus and the header when the
 * tab is made or left for another. On desktop a tap changes the shared selection; on mobile it
 * opens a page.
 */
#include "ui/connections/connections_tab.h"

#include "core/foundation/logger.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "core/lan/conversation_key.h"
#include "ui/connections/home_menus.h"
#include "ui/connections/lan_device_list.h"
#include "ui/connections/pull_to_refresh_list.h"
#include "ui/sending/selected_files_button.h"
#include "ui/views/decorations.h"
#include "ui/views/device_list_item.h"
#include "ui/views/floating_action_button.h"
#include "ui/views/motion.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QApplication>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace qm {
namespace {

const Logger connectionsTabLog(QStringLiteral("ConnectionsTab"));

constexpr int kSectionGap = 24;
constexpr int kTileMargin = 8;
constexpr int kTabletIndent = 16;
constexpr int kFloatingMargin = 16;
constexpr int kFloatingSpacing = 12;
// How long a rebuild waits before it looks again whether a tile's menu or dialog has closed.
constexpr int kBusyRetryMs = 200;
// A rebuild makes every tile anew (a few milliseconds); the newest message of a device changes
// with each file of a session, so those changes rebuild the tab at most ten times a second.
constexpr qint64 kMessageRebuildGapMs = 100;
// Devices are heard in runs too (every announcement registers its device again, a scan finds
// dozens at once, and a host that makes up identities sends hundreds a second): at most four
// rebuilds a second for them.
constexpr qint64 kDeviceRebuildGapMs = 250;
// Dynamic property that marks a widget as a tile and names it across rebuilds; section titles lack
// it, so tiles() passes them over.
constexpr const char* kTileKey = "tileKey";

QLabel* helpText(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setTextStyle(label, 13, QFont::Normal, QColor(Qt::gray));
    return label;
}

}  // namespace

// One pass over the known devices, one probe at a time.
struct ConnectionsTab::Probe {
    std::vector<Device> devices;
    size_t next = 0;
};

ConnectionsTab::ConnectionsTab(ConnectionsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), list_(new PullToRefreshList(this)) {
    setObjectName(QStringLiteral("connectionsTab"));
    if (!services_.header.user) services_.header.user = services_.user;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list_, 1);

    auto* body = list_->column();
    // Starts empty and marks the place in the column; rebuild swaps each new set of sections into
    // it.
    sections_ = new QWidget;
    body->addWidget(sections_);
    body->addSpacing(kSectionGap);
    // The order counts: the language callback below writes the help text to index 0 and the share
    // text to index 1, which exists on mobile alone.
    std::vector<QWidget*> tips{helpText(t().sendTab.help())};
    if (!services_.desktop) tips.push_back(helpText(t().sendTab.shareIntentInfo()));
    const bool animate = services_.animations ? services_.animations->state() : true;
    slideshow_ = new OpacitySlideshow(tips, std::chrono::milliseconds(6000), std::chrono::milliseconds(300), animate);
    body->addWidget(slideshow_);
    body->addSpacing(kSectionGap);
    // The last entries scroll clear of the floating buttons.
    if (!services_.desktop) body->addSpacing(FloatingActionButton::kSize + kFloatingMargin);
    body->addStretch(1);
    if (services_.animations) {
        services_.animations->watch(this, [this](bool running) { slideshow_->setRunning(running); });
    }
    connect(list_, &PullToRefreshList::refreshRequested, this, &ConnectionsTab::runRefresh);
    list_->setListName(t().general.connections());

    // One single-shot timer serves the change signals, so ten of them in one turn of the event
    // loop cost one rebuild. It also lets a tap handler that changes the selection return before
    // its own tile is deleted.
    rebuildTimer_.setSingleShot(true);
    rebuildTimer_.setInterval(0);
    connect(&rebuildTimer_, &QTimer::timeout, this, &ConnectionsTab::rebuild);
    const auto later = [this] { scheduleRebuild(); };
    if (services_.nearby)
        connect(services_.nearby, &NotifierSignals::changed, this, [this] { scheduleRebuildAfterGap(kDeviceRebuildGapMs); });
    if (services_.pcUIState) connect(services_.pcUIState, &NotifierSignals::changed, this, later);
    if (services_.self) connect(services_.self, &NotifierSignals::changed, this, later);
    if (services_.user) connect(services_.user, &NotifierSignals::changed, this, later);
    if (services_.cloudDevices) connect(services_.cloudDevices, &NotifierSignals::changed, this, later);
    if (services_.timelines)
        connect(services_.timelines, &NotifierSignals::changed, this, [this] { scheduleRebuildAfterGap(kMessageRebuildGapMs); });
    if (services_.drives.changes) connect(services_.drives.changes, &NotifierSignals::changed, this, later);
    (void)Translations::of(this, [this, tips](const Strings&) {
        tips[0]->setProperty("text", t().sendTab.help());
        if (tips.size() > 1) tips[1]->setProperty("text", t().sendTab.shareIntentInfo());
        list_->retranslate();
        list_->setListName(t().general.connections());
        if (floatingButtons_) retranslateFloatingButtons();
        scheduleRebuild();
    });
    if (!services_.desktop) buildFloatingButtons();
    // The first rebuild runs directly and not by the timer, so the tiles are there before the tab
    // is first painted.
    create();
    rebuild();
}

ConnectionsTab::~ConnectionsTab() = default;

// What the tab does each time it is made: the menu list, the header and the status text anew;
// the start step follows the first frame.
void ConnectionsTab::create() {
    mainMenus_ = services_.desktop ? HomeMenus::desktopMenus() : HomeMenus::mobileMenus();
    // The usage and clients pages are the deployment's web site's; without one they are not offered.
    if (services_.webSite.isEmpty()) {
        mainMenus_.removeIf([](const QString& text) {
            const std::optional<HomeMenu> entry = HomeMenus::fromText(text);
            return entry == HomeMenu::help || entry == HomeMenu::download;
        });
    }
    statusText_ = t().general.searchNearbyDevices();
    list_->setStatusText(statusText_);
    PCHomeHeader* header = getHomeHeader(
        mainMenus_, [this](const QString& text) { onMenuSelected(text); }, [this] { refresh(); },
        [this] { showDeviceQrDialog(); }, services_.header);
    header->setParent(this);
    if (header_) {
        // replaceWidget hands back the old layout item, which the caller must delete. The old
        // header itself goes later, from the event loop, so a handler of it that is still running
        // can finish.
        delete layout()->replaceWidget(header_, header);
        header_->deleteLater();
    } else {
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, header);
    }
    header_ = header;
    startPending_ = true;
}

void ConnectionsTab::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!startPending_) return;
    startPending_ = false;
    // Put off to the event loop so that the scan and the state refresh do not run inside painting;
    // with the tab as context, nothing runs if it is destroyed first.
    QTimer::singleShot(0, this, &ConnectionsTab::runStartStep);
}

// A hide that comes from the window system, such as minimising, is spontaneous and changes
// nothing. When the program hides the whole window, the tab still counts as visible relative to
// that window, so it is kept as well. What remains is the tab or a parent inside the window being
// hidden, as when pages are switched, and that calls create.
void ConnectionsTab::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Another tab took the place: coming back makes the tab anew. A hidden window keeps it, and so
    // does a narrow window that hides the list to show the pane.
    if (!event->spontaneous() && !setAsideByLayout_ && window() != this && !isVisibleTo(window())) create();
}

// tablet_ is the value the last rebuild used, so a rebuild is asked for when the width class
// differs from it and not for each resize step.
void ConnectionsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (floatingButtons_) placeFloatingButtons();
    // Turning a tablet changes the tiles' indent.
    if (isTablet() != tablet_) scheduleRebuild();
}

// The flag is set before the visibility changes, because setVisible(false) calls hideEvent at once
// and hideEvent reads it.
void ConnectionsTab::setAsideByLayout(bool aside) {
    setAsideByLayout_ = aside;
    setVisible(!aside);
}

void ConnectionsTab::runStartStep() {
    if (services_.user) services_.user->refreshState();
    if (services_.setClipboardListener) services_.setClipboardListener();
    if (services_.startSmartScan) services_.startSmartScan();
    emit startStepFinished();
}

// Asks the list to refresh; the work itself starts in runRefresh, which is connected to the list's
// refreshRequested signal.
void ConnectionsTab::refresh() { list_->refresh(); }

void ConnectionsTab::runRefresh() {
    // One refresh at a time: the flag stays set across the asynchronous steps until endRefresh
    // clears it, so each path out of the chain has to end there, unless the tab itself has gone.
    if (refreshing_) return;
    refreshing_ = true;
    if (services_.user) services_.user->refreshState();
    if (signedIn() && services_.drives.fetchPanList) services_.drives.fetchPanList();
    const QPointer<ConnectionsTab> guard(this);
    const auto probeDevices = [this, guard] {
        if (!guard) return;
        if (services_.fetchUserConfig) services_.fetchUserConfig();
        if (!services_.nearby) {
            endRefresh({});
            return;
        }
        services_.nearby->clearFoundDevices();
        if (services_.startSmartScan) services_.startSmartScan();
        auto probe = std::make_shared<Probe>();
        // The devices are copied into the pass, because registering a reachable one may change the
        // notifier's map while later probes are still to come.
        for (const auto& [key, device] : services_.nearby->state().devices) probe->devices.push_back(device);
        probeNext(std::move(probe));
    };
    if (services_.cloudDevices) {
        services_.cloudDevices->fetchUserDevices([this, guard, probeDevices](const Status& fetched) {
            if (!guard) return;
            if (!fetched.ok()) {
                endRefresh(fetched);
                return;
            }
            probeDevices();
        });
    } else {
        probeDevices();
    }
}

// Each answer calls this again, so the devices are probed in turn and the shared Probe lives on in
// the waiting callback. With three devices, calls one to three take indexes 0 to 2, and the fourth
// finds next at 3 and ends the refresh. An empty list, or no isConnect hook, ends it at once.
void ConnectionsTab::probeNext(std::shared_ptr<Probe> probe) {
    if (probe->next >= probe->devices.size() || !services_.isConnect) {
        endRefresh({});
        return;
    }
    const Device device = probe->devices[probe->next++];
    setStatusText(t().general.connectingDevice() + QStringLiteral("：") + isolateValue(device.alias));
    const QPointer<ConnectionsTab> guard(this);
    services_.isConnect(device, [this, guard, probe, device](bool reachable) {
        if (!guard) return;
        // An unreachable device is passed over without an error, while a failed registration stops
        // the pass and is reported through endRefresh.
        if (reachable) {
            if (const Status registered = services_.nearby->registerDevice(device); !registered.ok()) {
                endRefresh(registered);
                return;
            }
        }
        probeNext(probe);
    });
}

// The flag is cleared before the list and the listeners are told, so a refresh started from either
// of them is not turned away.
void ConnectionsTab::endRefresh(const Status& outcome) {
    if (!outcome.ok()) connectionsTabLog.warning(QStringLiteral("refresh ended early"), outcome.error().message);
    refreshing_ = false;
    // The indicator closes also after a failed step, so the list can be pulled again.
    list_->finishRefresh();
    emit refreshFinished(outcome);
}

void ConnectionsTab::setStatusText(const QString& text) {
    statusText_ = text;
    list_->setStatusText(text);
    emit statusTextChanged(text);
}

bool ConnectionsTab::signedIn() const { return services_.user && services_.user->isLogined(); }

// Goes by the width of the whole window, not of the tab, and is false on desktop however wide it
// is.
bool ConnectionsTab::isTablet() const { return !services_.desktop && sizingForWidth(window()->width()).isWide; }

// Gives 8 normally and 8 + 16 = 24 on a tablet. It reads the stored tablet_, so rebuild must set
// that first.
int ConnectionsTab::tileIndent() const { return kTileMargin + (tablet_ ? kTabletIndent : 0); }

std::optional<QColor> ConnectionsTab::highlightWhen(bool selected) const {
    if (!services_.desktop || !selected) return std::nullopt;
    return QColor::fromRgba(themeColors(this).dark ? kDarkHighlight : kLightHighlight);
}

// Restarting with 0 also cuts short a wait begun by scheduleRebuildAfterGap, so a change of
// selection does not wait for the gap meant for device traffic.
void ConnectionsTab::scheduleRebuild() { rebuildTimer_.start(0); }

void ConnectionsTab::scheduleRebuildAfterGap(qint64 gapMs) {
    if (rebuildTimer_.isActive()) return;  // a rebuild is due anyway
    // With a gap of 250 ms and the last rebuild 100 ms ago, the timer gets 150 ms; after 400 ms it
    // gets 0, as the negative remainder is raised to zero. Before the first rebuild the clock is
    // invalid and the gap counts as passed.
    const qint64 since = sinceRebuild_.isValid() ? sinceRebuild_.elapsed() : gapMs;
    rebuildTimer_.start(static_cast<int>(std::max<qint64>(0, gapMs - since)));
}

// Climbs from the open popup and the active modal window through their parents. The climb crosses
// window borders, so a menu that has a tile as its parent is traced back to sections_; a null
// start skips the inner loop.
bool ConnectionsTab::tileHoldsOpenWindow() const {
    for (const QWidget* open : {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
        for (const QWidget* owner = open; owner; owner = owner->parentWidget()) {
            if (owner == sections_) return true;
        }
    }
    return false;
}

void ConnectionsTab::rebuild() {
    // A tile's menu or dialog is open: that tile must live on until it closes. Any other window
    // (a notice, the connect dialog) holds no tile, and the list goes on changing under it.
    if (tileHoldsOpenWindow()) {
        rebuildTimer_.start(kBusyRetryMs);
        return;
    }
    sinceRebuild_.start();
    // Read while the old tiles are still there; deleting sections_ below takes the focused widget
    // with it.
    const std::optional<FocusedTile> focused = focusedTile();
    auto* next = new QWidget;
    auto* column = new QVBoxLayout(next);
    tablet_ = isTablet();
    column->setContentsMargins(tileIndent(), 0, tileIndent(), 0);
    column->setSpacing(6);
    buildOwnDevices(column);
    buildDrives(column);
    buildLan(column);
    // The layout item that replaceWidget returns is deleted first, then the old sections with
    // their tiles. sections_ must point at the new widget before restoreFocus, which looks tiles
    // up through it.
    delete list_->column()->replaceWidget(sections_, next);
    delete sections_;
    sections_ = next;
    if (focused) restoreFocus(*focused);

    if (services_.desktop && services_.self && services_.setWindowTitle) {
        services_.setWindowTitle(t().general.windowTitle(services_.self->state().alias));
    }
}

void ConnectionsTab::addTitle(QVBoxLayout* column, const QString& text) {
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("sectionTitle"));
    setTextStyle(title, 14, QFont::DemiBold, themeColors(this).muted);
    title->setContentsMargins(4, 12, 4, 2);
    column->addWidget(title);
}

// The key should stay the same from one rebuild to the next, since restoreFocus finds the tile by
// it.
void ConnectionsTab::addTile(QVBoxLayout* column, QWidget* tile, const QString& key) {
    tile->setProperty(kTileKey, key);
    column->addWidget(tile);
}

// Direct children alone, in the order they were added, so a position here matches the place in the
// list.
QList<QWidget*> ConnectionsTab::tiles() const {
    QList<QWidget*> found;
    for (QWidget* child : sections_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->property(kTileKey).isNull()) found << child;
    }
    return found;
}

// The focus may sit on a button deep inside a tile, so the climb ends at the direct child of
// sections_. Focus elsewhere gives nullopt, and the rebuild then leaves it where it is.
std::optional<ConnectionsTab::FocusedTile> ConnectionsTab::focusedTile() const {
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (widget->parentWidget() != sections_) continue;
        return FocusedTile{widget->property(kTileKey).toString(), static_cast<int>(tiles().indexOf(widget))};
    }
    return std::nullopt;
}

void ConnectionsTab::restoreFocus(const FocusedTile& focused) {
    const QList<QWidget*> tiles = this->tiles();
    // The same tile again; when it has gone, the one that took its place.
    for (QWidget* tile : tiles) {
        if (tile->property(kTileKey).toString() == focused.key) return tile->setFocus(Qt::OtherFocusReason);
    }
    // The old index is limited to the tiles that are left: index 4 with three tiles gives 2, the
    // last one. With no tiles at all the scroll area takes the focus, so the keyboard is not left
    // without a target.
    if (!tiles.isEmpty()) tiles[std::clamp(focused.index, 0, static_cast<int>(tiles.size()) - 1)]->setFocus(Qt::OtherFocusReason);
    else list_->scrollArea()->setFocus(Qt::OtherFocusReason);
}

void ConnectionsTab::buildOwnDevices(QVBoxLayout* column) {
    if (!signedIn()) return;
    addTitle(column, t().general.myDevices());
    const PCUIState selection = services_.pcUIState ? services_.pcUIState->state() : PCUIState{};
    CloudDeviceList* cloud = services_.cloudDevices;
    const Device self = services_.self ? services_.self->state() : Device{};
    if (services_.pages.fileHelperTile) {
        const QString line = cloud ? cloud->getFirstMsgInfo(QStringLiteral("all")).value_or(QString()) : QString();
        addTile(column, services_.pages.fileHelperTile(highlightWhen(selection.isFileHelperSelected), line, [this, self] {
            if (services_.desktop) {
                if (services_.pcUIState) services_.pcUIState->selectFileHelper();
                emit itemChosen();
            } else if (services_.pages.fileHelperPage) {
                openPage(services_.pages.fileHelperPage(self, true), t().general.myDevices());
            }
        }), QStringLiteral("fileHelper"));
    }
    if (!cloud || !services_.deviceList) return;
    for (const QString& did : cloud->deviceIds()) {
        const std::optional<Device> device = cloud->getParcelnetDevice(did);
        if (!device) continue;
        // Built from both device ids; the same key finds the message line for the tile and pulls
        // the conversation on a desktop tap.
        const QString key = generateConversationKey(self.did.value_or(QString()), did);
        const bool selected = selection.currentChatDevice == device;
        addTile(column, new DeviceListItem(
                            *device,
                            [this, device = *device, key] {
                                if (services_.desktop) {
                                    if (services_.pcUIState) services_.pcUIState->setCurrentChatDevice(device);
                                    services_.cloudDevices->refreshCloudMsgList(key, [](const Status& pulled) {
                                        if (!pulled.ok()) connectionsTabLog.warning(QStringLiteral("cannot pull the conversation"), pulled.error().message);
                                    });
                                    emit itemChosen();
                                } else if (services_.pages.fileHelperPage) {
                                    openPage(services_.pages.fileHelperPage(device, false), device.alias);
                                }
                            },
                            highlightWhen(selected), cloud->getFirstMsgInfo(key), *services_.deviceList),
                QStringLiteral("cloud:") + did);
    }
}

void ConnectionsTab::buildDrives(QVBoxLayout* column) {
    const DriveSection& section = services_.drives;
    if (!section.drives || !section.makeTile) return;
    const std::vector<UserPanInfoRef> drives = section.drives();
    if (drives.empty()) return;
    addTitle(column, t().general.myCloudDrives());
    const UserPanInfoRef selected = services_.pcUIState ? services_.pcUIState->state().userPanInfo : nullptr;
    for (size_t i = 0; i < drives.size(); ++i) {
        // The key is the drive's place, such as drive:0 for the first, so after a reorder the
        // focus stays at the place and does not follow the drive.
        addTile(column, section.makeTile(drives[i], highlightWhen(drives[i] == selected)), QStringLiteral("drive:%1").arg(i));
    }
}

void ConnectionsTab::buildLan(QVBoxLayout* column) {
    // Emptied before the early return, so lanDevices_ does not keep devices from an earlier
    // rebuild.
    lanDevices_.clear();
    if (!services_.nearby || !services_.deviceList) return;
    const bool ownDevicesShown = signedIn() && services_.cloudDevices;
    LanListContext context;
    // The list builder can ask about own cloud devices just while their section is shown; signed
    // out, the check stays unset.
    if (ownDevicesShown) {
        context.isOwnCloudDevice = [cloud = services_.cloudDevices](const QString& did) { return cloud->hasCloudDevice(did); };
    }
    const LanTimelines* timelines = services_.timelines;
    if (timelines) {
        context.newestMessageTime = [timelines](const Device& device) -> std::optional<QDateTime> {
            const std::optional<TimelineHead> newest = timelines->newestMessage(timelineKey(device));
            return newest ? std::optional<QDateTime>(newest->timestamp) : std::nullopt;
        };
    }
    lanDevices_ = buildLanDeviceList(services_.nearby->state(), context);
    if (lanDevices_.empty()) return;
    addTitle(column, t().general.externalDevices());
    const PCUIState selection = services_.pcUIState ? services_.pcUIState->state() : PCUIState{};
    for (const Device& device : lanDevices_) {
        const std::optional<TimelineHead> newest = timelines ? timelines->newestMessage(timelineKey(device)) : std::nullopt;
        const QString line = newest ? newest->description : t().general.noMessages();
        auto* item = new DeviceListItem(
            device,
            [this, device] {
                if (services_.desktop) {
                    if (services_.pcUIState) services_.pcUIState->setCurrentChatDevice(device);
                    emit itemChosen();
                } else if (services_.pages.localChatPage) {
                    openPage(services_.pages.localChatPage(device), device.alias);
                }
            },
            highlightWhen(selection.currentChatDevice == device), line, *services_.deviceList);
        item->setObjectName(QStringLiteral("lanDevice"));
        addTile(column, item, QStringLiteral("lan:") + device.fingerprint);
    }
}

QList<DeviceListItem*> ConnectionsTab::lanItems() const {
    return sections_->findChildren<DeviceListItem*>(QStringLiteral("lanDevice"));
}

// Takes over the page: without a push hook nothing else would own it, so it is deleted.
void ConnectionsTab::openPage(QWidget* page, const QString& title) {
    if (services_.pages.push) services_.pages.push(page, title);
    else delete page;
}

void ConnectionsTab::openWebPage(const QString& path) {
    if (!services_.openUrl || services_.webSite.isEmpty()) return;
    // Works on a copy, and setPath replaces the whole path: a base ending in /app gives
    // /about.html, not /app/about.html.
    QUrl page = services_.webSite;
    page.setPath(path);
    services_.openUrl(page);
}

void ConnectionsTab::onMenuSelected(const QString& text) {
    const std::optional<HomeMenu> entry = HomeMenus::fromText(text);
    if (!entry) return;
    switch (*entry) {
        case HomeMenu::scan:
            // This system has no camera facility to read a code with.
            connectionsTabLog.info(QStringLiteral("scanning a connection code is not available here"));
            return;
        case HomeMenu::input: showInputConnectDialog(); return;
        case HomeMenu::qa:
            if (services_.pages.openTroubleshoot) services_.pages.openTroubleshoot();
            return;
        case HomeMenu::help: openWebPage(QStringLiteral("/about.html")); return;
        case HomeMenu::download: openWebPage(QStringLiteral("/download.html")); return;
        case HomeMenu::addCloudPan:
            if (!signedIn()) {
                showToast(this, t().general.addCloudPan());
                if (services_.pages.openLogin) services_.pages.openLogin();
            } else if (services_.pages.openDriveEditor) {
                services_.pages.openDriveEditor();
            }
            return;
    }
}

void ConnectionsTab::buildFloatingButtons() {
    // A child of the tab outside its layout, so the row floats over the list; placeFloatingButtons
    // has to position it by hand at each resize.
    floatingButtons_ = new QWidget(this);
    floatingButtons_->setObjectName(QStringLiteral("floatingButtons"));
    auto* row = new QHBoxLayout(floatingButtons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kFloatingSpacing);
    clipboardSync_ = new FloatingActionButton(IconKind::copy, floatingButtons_);
    clipboardSync_->setObjectName(QStringLiteral("clipboardSyncButton"));
    connect(clipboardSync_, &QToolButton::clicked, this, &ConnectionsTab::syncClipboard);
    row->addWidget(clipboardSync_);
    if (services_.header.pendingFiles) {
        row->addWidget(new SelectedFilesButton(*services_.header.pendingFiles, services_.header.openPendingFiles,
                                               floatingButtons_));
    }
    settings_ = new FloatingActionButton(IconKind::settings, floatingButtons_);
    settings_->setObjectName(QStringLiteral("settingsButton"));
    connect(settings_, &QToolButton::clicked, this, [this] {
        if (services_.mobile.openSettings) services_.mobile.openSettings();
    });
    row->addWidget(settings_);
    if (const auto* update = services_.mobile.appUpdate) {
        update->watch(this, [this](const std::optional<AppUpdateData>& data) { showNewVersionBadge(data.has_value()); });
        // Read once here besides the watch, so update data already known shows its badge at once.
        showNewVersionBadge(update->state().has_value());
    }
    retranslateFloatingButtons();
    placeFloatingButtons();
}

void ConnectionsTab::placeFloatingButtons() {
    // The row is fitted to its buttons first, because the position depends on its size. In a tab
    // 400 wide and 800 high, a row of 200 by 56 goes to x = 100 and y = 800 - 56 - 16 = 728.
    floatingButtons_->adjustSize();
    const QSize size = floatingButtons_->size();
    floatingButtons_->move((width() - size.width()) / 2, height() - size.height() - kFloatingMargin);
    floatingButtons_->raise();
}

void ConnectionsTab::retranslateFloatingButtons() {
    const Strings& strings = t();
    for (const auto& [button, text] : {std::pair{clipboardSync_, strings.general.syncClipboardToConnectedDevices()},
                                       std::pair{settings_, strings.general.settingsTooltip()}}) {
        button->setToolTip(text);
        button->setAccessibleName(text);
    }
    if (newVersionBadge_) showNewVersionBadge(true);
}

void ConnectionsTab::showNewVersionBadge(bool shown) {
    // Deleting null does nothing, so there need be no badge yet. A child added to a parent that is
    // already visible stays hidden until show() is called.
    delete newVersionBadge_;
    // Over the settings button's trailing corner, which is the row's: the button comes last.
    newVersionBadge_ = shown ? new DotWidget(t().general.newVersionTooltip(), floatingButtons_) : nullptr;
    if (newVersionBadge_) newVersionBadge_->show();
}

void ConnectionsTab::syncClipboard() {
    if (services_.mobile.clipboardSyncEnabled && services_.mobile.clipboardSyncEnabled()) {
        if (services_.mobile.sendClipboardNow) services_.mobile.sendClipboardNow();
    } else {
        showToast(this, t().general.pleaseEnableClipboardSync());
    }
}

void ConnectionsTab::showInputConnectDialog() {
    if (!services_.self || !services_.connect) return;
    auto* dialog = new InputConnectDialog(*services_.self, services_.connect, this);
    dialog->setObjectName(QStringLiteral("inputConnectDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ConnectionsTab::showDeviceQrDialog() {
    // All three are dereferenced for the dialog, so without one of them the button does nothing.
    if (!services_.self || !services_.server || !services_.network) return;
    auto* dialog = new DeviceQRDialog(*services_.self, *services_.server, *services_.network, this);
    dialog->setObjectName(QStringLiteral("deviceQrDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Tapping outside closes it: a popup window. (Adding the popup flag to a dialog's would make
    // a tool window, which stays open and never takes the keyboard.)
    dialog->setWindowFlags((dialog->windowFlags() & ~Qt::WindowType_Mask) | Qt::Popup);
    // The size must be settled before the move, which centres the dialog: with the window's centre
    // at (500, 400) and a dialog of 300 by 360, its corner goes to (350, 220).
    dialog->adjustSize();
    const QRect frame = window()->geometry();
    dialog->move(frame.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    // The keyboard goes back to the header's QR button when it closes, however the button was
    // pressed (a click does not focus it) and even when the header was rebuilt meanwhile.
    connect(dialog, &QDialog::finished, this, [this] {
        QWidget* opener = header_ ? header_->qrButton() : nullptr;
        if (opener && opener->isVisible()) opener->setFocus(Qt::PopupFocusReason);
    });
    dialog->show();
    // It takes the keyboard, so Escape closes it at once.
    dialog->closeButton()->setFocus(Qt::PopupFocusReason);
}

}  // namespace qm

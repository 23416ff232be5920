/*
 * Builds the desktop window's content and routes what happens to it. Tab clicks, drops and the
 * hook after start-up end in goToPage, which tells one notifier, switches the page stack and
 * stores the tab in the other notifier, whose watcher marks the navigation button. Paths from
 * drops and from the context menu are looked up on disk, folders are counted against a limit, and
 * what passes goes to the pending send list. The first paint starts the rest of start-up, once.
 */
#include "ui/shell/pc_home_page.h"

#include "core/foundation/count_files.h"
#include "core/foundation/logger.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/shell/drop_panel.h"
#include "ui/shell/pc_navigation.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/shell/shell_navigator.h"
#include "ui/views/focus_order.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

namespace qm {
namespace {

const Logger pcHomePageLog(QStringLiteral("PCHomePage"));

// A null mime counts as no offer, so offerCopy can hand over event->mimeData() without a test of
// its own.
bool offersStandardData(const QMimeData* mime) {
    return mime && (mime->hasUrls() || mime->hasText() || mime->hasHtml());
}

// "copy" when the source allows it, else nothing.
template <typename Event>
void offerCopy(Event* event) {
    // possibleActions() is a set of flags: a source that allows move and copy passes, one that
    // allows only move is ignored.
    if (offersStandardData(event->mimeData()) && (event->possibleActions() & Qt::CopyAction)) {
        // Set before accept(), so that a source proposing a move is still answered with a copy.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace

PCHomePage::PCHomePage(HomeTabNotifier& homeTab, PCUIStateNotifier& pcUIState, DesktopShellServices services,
                       HomeTab initialTab, bool startup, QWidget* parent)
    : QWidget(parent),
      homeTab_(homeTab),
      pcUIState_(pcUIState),
      services_(std::move(services)),
      navigation_(new PcNavigation),
      pages_(new QStackedWidget),
      pageArea_(new QWidget),
      dropPanel_(nullptr),
      navigator_(nullptr) {
    Q_UNUSED(initialTab);  // always connections; the shell starts there
    Q_UNUSED(startup);
    setObjectName(QStringLiteral("pcHomePage"));
    setAcceptDrops(true);
    // Must come before the tabs are created below; openSettings() also relies on the maker being
    // there.
    if (!services_.pages) services_.pages = makePlaceholderHomePages();

    pcHomePageLog.info(QStringLiteral("add listener3333"));
    if (services_.events) {
        connect(services_.events, &ShellEvents::updaterBeforeQuitForUpdate, this, [this] {
            pcHomePageLog.info(QStringLiteral("onUpdaterBeforeQuitForUpdate"));
            if (services_.setPreventClose) services_.setPreventClose(false);
        });
        connect(services_.events, &ShellEvents::shortcutMenuClicked, this, &PCHomePage::onShortcutMenuClicked);
    }
    pcHomePageLog.info(QStringLiteral("add listener"));

    auto* home = new QWidget;
    auto* row = new QHBoxLayout(home);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(navigation_);
    // The stretch of 1 gives the page area all the width that the fixed navigation column leaves.
    row->addWidget(pageArea_, 1);

    auto* pageLayout = new QHBoxLayout(pageArea_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(pages_);
    // The order of these three calls fixes the page indexes: 0 connections, 1 file manager, 2
    // clipboard. They must match the indexes that PcNavigation emits, because goToPage uses them
    // unchanged.
    pages_->addWidget(services_.pages->createConnectionsTab());
    pages_->addWidget(services_.pages->createFileManagerTab());
    pages_->addWidget(services_.pages->createClipboardTab());
    // A child of the page area but in no layout, so it can lie over the pages; setDragging() has
    // to size it by hand.
    dropPanel_ = new DropPanel(pageArea_);
    dropPanel_->hide();

    // The navigation column is part of the navigator's root page, so a pushed page such as the
    // settings covers the column too.
    navigator_ = new ShellNavigator(home, this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(navigator_);

    connect(navigation_, &PcNavigation::tabSelected, this, &PCHomePage::goToPage);
    connect(navigation_, &PcNavigation::settingsRequested, this, &PCHomePage::openSettings);
    pcUIState_.watch(this, [this](const PCUIState& state) { navigation_->setCurrentTab(state.currentTab); });
    // Marks the button for the state as it is now, without waiting for a change to arrive.
    navigation_->setCurrentTab(pcUIState_.state().currentTab);
    (void)Translations::of(this, [this](const Strings&) { retranslate(); });
}

PCHomePage::~PCHomePage() {
    // Cuts the links while the members still exist; QObject's own destructor would do it only
    // after they are gone.
    if (services_.events) disconnect(services_.events, nullptr, this, nullptr);
    pcHomePageLog.info(QStringLiteral("remove listener"));
}

int PCHomePage::currentPageIndex() const { return pages_->currentIndex(); }

void PCHomePage::goToPage(int index) {
    const HomeTab tab = homeTabAt(index);
    homeTab_.dispatch(SetHomeTabAction{tab});
    // The stack holds three pages, so an index of 3 leaves the visible page as it is, while the
    // tab is still recorded.
    if (index >= 0 && index < pages_->count()) pages_->setCurrentIndex(index);
    pcUIState_.setCurrentTab(tab);
    // There is no comparison with the previous tab, so choosing the file manager again while it is
    // shown refreshes it as well.
    if (tab == HomeTab::fileManager && services_.refreshFileManager) services_.refreshFileManager();
}

void PCHomePage::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (firstFrameSeen_) return;
    firstFrameSeen_ = true;
    // Painting happens many times, hence the flag above. The zero timer leaves the paint event
    // first and continues from the event loop, so start-up work does not run inside painting.
    QTimer::singleShot(0, this, &PCHomePage::afterFirstFrame);
}

bool PCHomePage::focusNextPrevChild(bool next) { return moveFocusInLayoutOrder(this, next); }

void PCHomePage::afterFirstFrame() {
    // A: back on the connections tab, then the second start-up step; nobody waits for it.
    homeTab_.dispatch(SetHomeTabAction{HomeTab::connections});
    // The callback may arrive after the page was destroyed. The QPointer is null by then, and
    // `this` is used only behind that test.
    if (services_.postInit) services_.postInit([this, guard = QPointer<PCHomePage>(this)](int index) {
        if (guard) goToPage(index);
    });
    // B: the loading, side by side with A.
    runLoadingSteps(loadingStepsOf(services_.loading), pcHomePageLog, [guard = QPointer<PCHomePage>(this)](Status status) {
        if (guard) emit guard->loadingFinished(status);
    });
}

void PCHomePage::setDragging(bool dragging) {
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    // Taken anew on each change, since the page area may have been resized while the panel was
    // hidden.
    dropPanel_->setGeometry(pageArea_->rect());
    dropPanel_->setVisible(dragging);
    if (dragging) dropPanel_->raise();
}

void PCHomePage::dragEnterEvent(QDragEnterEvent* event) {
    offerCopy(event);
    // A refused drag must not show the panel: Qt sends no move, leave or drop for it that would
    // take the panel down again.
    if (event->isAccepted()) setDragging(true);
}

void PCHomePage::dragMoveEvent(QDragMoveEvent* event) { offerCopy(event); }

void PCHomePage::dragLeaveEvent(QDragLeaveEvent* event) {
    setDragging(false);
    QWidget::dragLeaveEvent(event);
}

void PCHomePage::dropEvent(QDropEvent* event) {
    // A drop arrives in place of a leave event, so the panel is hidden here, before the early
    // return.
    setDragging(false);
    const QMimeData* mime = event->mimeData();
    if (!mime) return;
    // Only items that give a file reference count; a dropped text is ignored.
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) {
            pcHomePageLog.info(QStringLiteral("read drop file error："), QStringLiteral("not a local file: ") + url.toString());
            continue;
        }
        const QString path = url.toLocalFile();
        // Each path is handled from the event loop, after the drop has been answered, so disk
        // access does not hold up the drag source. With `this` as context the call is dropped if
        // the page is destroyed first.
        QTimer::singleShot(0, this, [this, path] { takeDroppedPath(path); });
    }
    event->acceptProposedAction();
    goToPage(0);
}

// Folders are counted before they are added, plain files go straight to the list, and a path that
// is neither adds nothing.
void PCHomePage::takeDroppedPath(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        countFilesRecursively(path, kDropFileLimit).then(this, [this, path](Result<int64_t> counted) {
            if (!counted.ok()) {
                pcHomePageLog.info(QStringLiteral("read drop file error："), counted.error().message);
                return;
            }
            // The limit itself is allowed: 500 files pass, 501 bring the toast and nothing is
            // added.
            if (*counted > kDropFileLimit) {
                showToast(this, t().homeScreens.folderTooLarge(path, *counted, kDropFileLimit));
                return;
            }
            if (services_.pendingSendList) services_.pendingSendList->addDirectory(path);
        });
    } else if (info.isFile()) {
        if (services_.pendingSendList) services_.pendingSendList->addFiles({path});
    }
}

// Works like a drop but with the lower folder limit, and it tells the user when the path is
// missing.
void PCHomePage::onShortcutMenuClicked(const QString& key, const QString& path) {
    pcHomePageLog.info(QStringLiteral("detected--- ") + key + QStringLiteral(", path = ") + path);
    const QFileInfo info(path);
    if (info.isDir()) {
        countFilesRecursively(path, kContextMenuFileLimit).then(this, [this, path](Result<int64_t> counted) {
            if (!counted.ok()) {
                pcHomePageLog.warning(QStringLiteral("cannot count the files of ") + path, counted.error().message);
                showToast(this, t().homeScreens.folderMissing(path));
                return;
            }
            // A folder with 100 files is added, one with 101 is refused as a whole.
            if (*counted > kContextMenuFileLimit) {
                pcHomePageLog.info(QStringLiteral("file too much, count is ") + QString::number(*counted) + QStringLiteral(", do not add"));
                showToast(this, t().homeScreens.tooManyFiles(*counted, kContextMenuFileLimit));
                return;
            }
            if (services_.pendingSendList) services_.pendingSendList->addDirectory(path);
        });
    } else if (!info.exists()) {
        // Converting a missing file would fail the whole call; tell the user instead.
        pcHomePageLog.warning(QStringLiteral("not added, the path does not exist: ") + path);
        showToast(this, t().general.fileNotExistCannotAdd());
    } else if (services_.pendingSendList) {
        services_.pendingSendList->addFiles({path});
    }
    // Runs without waiting for the folder count, so the window may appear before the folder is
    // added or a toast is shown.
    if (key == QLatin1String(kAddAndOpenKey) && services_.showFromTray) services_.showFromTray();
}

void PCHomePage::openSettings() {
    // The title goes as a function because the navigator calls it again when the locale changes.
    // The navigator takes the page over and deletes it on the pop, so each opening needs a new
    // one.
    navigator_->push(services_.pages->createSettingsPage(), [] { return t().general.settingsTooltip(); });
}

// Uses both the navigation and the drop panel, which is why the constructor registers for
// translations last.
void PCHomePage::retranslate() {
    navigation_->retranslate();
    dropPanel_->retranslate();
}

}  // namespace qm

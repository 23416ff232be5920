/*
 * Assembles the mobile home screen: a navigation widget and a stack of four pages share one box
 * layout, which is placed inside a ShellNavigator. Tab clicks come back through goToPage, which
 * keeps the notifier, the stack and the highlight in step. The first paint schedules
 * afterFirstFrame, which starts the second start-up step and the loading run without waiting for
 * either. Callbacks handed to those services hold a QPointer, since they may return after the page
 * is gone. Application state changes are logged, and quitting stops the server.
 */
#include "ui/shell/home_page.h"

#include "core/foundation/logger.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/shell/home_navigation.h"
#include "ui/shell/shell_navigator.h"
#include "ui/views/focus_order.h"
#include "ui/views/toast.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace qm {
namespace {

const Logger homePageLog(QStringLiteral("HomePage"));

// Qt has no state for a detached application, so that value is not produced here; it comes from
// aboutToQuit in the constructor.
AppLifecycleState lifecycleOf(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive: return AppLifecycleState::resumed;
        case Qt::ApplicationInactive: return AppLifecycleState::inactive;
        case Qt::ApplicationHidden: return AppLifecycleState::hidden;
        case Qt::ApplicationSuspended: return AppLifecycleState::paused;
    }
    return AppLifecycleState::inactive;
}

}  // namespace

QString appLifecycleStateText(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed: return QStringLiteral("AppLifecycleState.resumed");
        case AppLifecycleState::inactive: return QStringLiteral("AppLifecycleState.inactive");
        case AppLifecycleState::hidden: return QStringLiteral("AppLifecycleState.hidden");
        case AppLifecycleState::paused: return QStringLiteral("AppLifecycleState.paused");
        case AppLifecycleState::detached: return QStringLiteral("AppLifecycleState.detached");
    }
    return {};
}

HomePage::HomePage(HomeTabNotifier& homeTab, MobileShellServices services, HomeTab initialTab, bool startup,
                   QWidget* parent)
    : QWidget(parent),
      homeTab_(homeTab),
      services_(std::move(services)),
      currentTab_(initialTab),
      navigation_(new HomeNavigation),
      pages_(new QStackedWidget),
      frame_(nullptr),
      navigator_(nullptr) {
    Q_UNUSED(startup);  // changes nothing here
    setObjectName(QStringLiteral("homePage"));
    // The tab pages are created from this object further down, so it has to be set before then.
    if (!services_.pages) services_.pages = makePlaceholderHomePages();
    // The cast yields null when there is no GUI application object, and the page then simply
    // receives no state changes.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { didChangeAppLifecycleState(lifecycleOf(state)); });
        connect(application, &QCoreApplication::aboutToQuit, this,
                [this] { didChangeAppLifecycleState(AppLifecycleState::detached); });
    }

    // In the tab list's order, which is also the order of the pages.
    pages_->addWidget(services_.pages->createConnectionsTab());
    pages_->addWidget(services_.pages->createFileManagerTab());
    pages_->addWidget(services_.pages->createClipboardTab());
    pages_->addWidget(services_.pages->createMineTab());
    pages_->setCurrentIndex(homeTabIndex(currentTab_));
    navigation_->setCurrentTab(currentTab_);
    connect(navigation_, &HomeNavigation::tabSelected, this, &HomePage::goToPage);

    auto* home = new QWidget;
    // The navigation is added first, so BottomToTop puts it below the pages. arrange() later
    // changes only the direction and never reorders the items.
    frame_ = new QBoxLayout(QBoxLayout::BottomToTop, home);
    frame_->setContentsMargins(0, 0, 0, 0);
    frame_->setSpacing(0);
    frame_->addWidget(navigation_);
    frame_->addWidget(pages_, 1);
    navigator_ = new ShellNavigator(home, this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(navigator_);
    (void)Translations::of(this, [this](const Strings&) { navigation_->retranslate(); });
    // sizing_ is still empty here, so this first call cannot be skipped as unchanged.
    arrange();
}

int HomePage::currentPageIndex() const { return pages_->currentIndex(); }

// Works because the constructor adds the pages in the order of the HomeTab values.
QWidget* HomePage::page(HomeTab tab) const { return pages_->widget(homeTabIndex(tab)); }

void HomePage::goToPage(int index) {
    // homeTabAt would turn a bad index into the connections tab, so it is rejected here before
    // anything changes.
    if (index < 0 || index >= pages_->count()) return;
    const HomeTab tab = homeTabAt(index);
    homeTab_.dispatch(SetHomeTabAction{tab});
    currentTab_ = tab;
    pages_->setCurrentIndex(index);
    // setCurrentTab does not emit tabSelected, so this call cannot lead back into goToPage.
    navigation_->setCurrentTab(tab);
    // There is no early return for the tab already shown, so choosing the file manager again
    // refreshes it again.
    if (tab == HomeTab::fileManager && services_.refreshFileManager) services_.refreshFileManager();
}

void HomePage::didChangeAppLifecycleState(AppLifecycleState state) {
    homePageLog.info(QStringLiteral("current app state is ") + appLifecycleStateText(state));
    if (state == AppLifecycleState::detached && services_.stopServer) services_.stopServer();
}

void HomePage::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (firstFrameSeen_) return;
    // Set before scheduling, so later paints cannot start the loading a second time.
    firstFrameSeen_ = true;
    // A zero timer runs once control is back in the event loop, so the start-up work does not run
    // inside the paint event. With this page as context, the call is dropped if the page is
    // destroyed first.
    QTimer::singleShot(0, this, &HomePage::afterFirstFrame);
}

void HomePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool HomePage::focusNextPrevChild(bool next) { return moveFocusInLayoutOrder(this, next); }

void HomePage::arrange() {
    const SizingInformation sizing = sizingForWidth(window()->width());
    // Resizing within the same width class ends here, so the layout is touched only when a class
    // changes. The width measured is that of the whole window, not of this page.
    if (sizing_ == sizing) return;
    sizing_ = sizing;
    // Narrow: the pages above the bar; wide: the rail at the start of the row (mirrored in
    // right-to-left). The page stack keeps its page across the change.
    frame_->setDirection(sizing.isNarrow ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight);
    navigation_->arrangeFor(sizing);
}

void HomePage::afterFirstFrame() {
    // A: on the connections tab, then the second start-up step; nobody waits for it.
    homeTab_.dispatch(SetHomeTabAction{HomeTab::connections});
    if (services_.postInit) services_.postInit([guard = QPointer<HomePage>(this)](int index) {
        if (guard) guard->goToPage(index);
    });
    // B: the notifications and the loading, side by side with A.
    const QPointer<HomePage> guard(this);
    const AsyncStep notifications = [guard](StepDone done) {
        // The step is awaited, so it must report completion even when the page is gone; otherwise
        // the steps after it would never start.
        if (!guard) return done({});
        guard->setUpNotifications(std::move(done));
    };
    // The step list holds its own copies of the service functions, so the run can go on after the
    // page is destroyed; only the signal is then left out.
    runLoadingSteps(mobileLoadingStepsOf(services_.loading, notifications), homePageLog, [guard](Status status) {
        if (guard) emit guard->loadingFinished(status);
    });
}

void HomePage::setUpNotifications(StepDone done) {
    NotificationFeeds& feeds = NotificationFeeds::instance();
    // The feeds are a shared instance. Using this page as receiver ends both connections when it
    // is destroyed.
    connect(&feeds, &NotificationFeeds::didReceiveLocalNotification, this, &HomePage::showReceivedNotification);
    connect(&feeds, &NotificationFeeds::selectNotification, this, [](const std::optional<QString>& payload) {
        homePageLog.info(QStringLiteral("notification tapped, payload: ") + payload.value_or(QStringLiteral("none")));
    });
    if (!services_.loading.requestNotificationPermission) return done({});
    // A failing set-up is only logged; the loading goes on.
    services_.loading.requestNotificationPermission([done = std::move(done)](const Status& asked) {
        if (!asked.ok()) homePageLog.warning(t().general.notificationInitFailed() + asked.error().message);
        done({});
    });
}

void HomePage::showReceivedNotification(const ReceivedNotification& notification) {
    // open() returns at once, so the dialog lives on the heap and deletes itself when it is
    // closed.
    auto* dialog = new NoticeDialog(notification.title, notification.body, this);
    dialog->setObjectName(QStringLiteral("receivedNotificationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->titleLabel()->setVisible(!notification.title.isEmpty());
    dialog->textLabel()->setVisible(!notification.body.isEmpty());
    dialog->closeButton()->setText(t().homeScreens.notificationOk());
    dialog->closeButton()->setAccessibleName(t().homeScreens.notificationOk());
    connect(dialog->closeButton(), &QPushButton::clicked, this,
            [this] { showToast(this, t().homeScreens.notificationClicked()); });
    dialog->open();
}

}  // namespace qm

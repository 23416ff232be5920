/*
 * Runs the desktop program from the command line to exit. Requests that need no window are
 * answered first; then the settings store is opened, the device id read, and both go into the
 * container that the rest draws its services from. The middle part fills one set of shell
 * callbacks and hands it to the home page, after which the window, tray and file-manager menu are
 * tied to that page. Most objects are locals of main captured by reference, so their order of
 * declaration matters: later ones may use earlier ones and are destroyed before them.
 */
#include "app/account_setup.h"
#include "app/app_container.h"
#include "app/command_line.h"
#include "app/connections_setup.h"
#include "app/deployment_pages.h"
#include "app/drive_list_on_return.h"
#include "app/error_hooks.h"
#include "app/file_manager_setup.h"
#include "app/messaging_setup.h"
#include "app/sending_screens_setup.h"
#include "app/settings_setup.h"
#include "app/signed_in_start_fetches.h"
#include "app/startup.h"
#include "app/transfer_screens_setup.h"
#include "core/account/account_notifier.h"
#include "core/filemanager/file_manager_notifier.h"
#include "core/foundation/app_identity.h"
#include "core/foundation/exit_hooks.h"
#include "core/foundation/future.h"
#include "core/foundation/update_check.h"
#include "core/foundation/logger.h"
#include "core/foundation/notifications.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/clipboard/device_setting_notifier.h"
#include "core/cloud/unify_message_provider.h"
#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/lan/network_state_notifier.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "ui/account/legal_pages.h"
#include "ui/clipboard/clipboard_home_pages.h"
#include "ui/connections/connections_home_pages.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/filemanager/file_manager_home_pages.h"
#include "ui/sending/sending_navigation.h"
#include "ui/settings/settings_home_pages.h"
#include "ui/shell/home_tab.h"
#include "ui/shell/pc_home_page.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/shell/shell_navigator.h"
#include "ui/theme/dynamic_colors.h"
#include "ui/views/toast.h"
#include "ui/window/desktop_window.h"
#include "ui/window/kvo_app.h"
#include "ui/window/window_language.h"
#include "ui/window/system_context_menus.h"
#include "ui/window/main_window.h"

#include <QTimer>

#include <cstdio>

namespace {

// Start-up cannot go on without the settings store or the device id.
int startFailed(const QString& what, const qm::Error& error) {
    // The byte arrays made by toLocal8Bit live until the end of the whole call, so both pointers
    // stay valid while the line is written.
    std::fprintf(stderr, "%s: %s\n", what.toLocal8Bit().constData(), error.message.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The help, the version and a malformed line are answered before anything starts: no
    // display, no folder, no server.
    const qm::Result<qm::CommandLine> line = qm::parseCommandLine(qm::commandLineWords(argc, argv));
    // Everything below reads line.value(), so a line that failed to parse has to end here with an
    // exit code.
    if (const std::optional<int> exitCode = qm::answerAtOnce(line)) return *exitCode;
    const std::optional<qm::ContextMenuCommand>& menuCommand = line.value().contextMenu;
    if (menuCommand && menuCommand->kind != qm::ContextMenuCommand::Kind::chosen) {
        // Qt allows one application object at a time. This one exists only in a block that always
        // returns, so it never meets the GuardedApplication made below.
        const QCoreApplication command(argc, argv);  // knows the executable's path; needs no display
        return qm::runContextMenuCommand(*menuCommand, QCoreApplication::applicationFilePath());
    }

    qm::GuardedApplication application(argc, argv);
    // One id names the launcher, the window's class and the tray icon, so the desktop groups them;
    // set before the first window, which takes its class from it.
    QGuiApplication::setApplicationName(qm::applicationId());
    // Only an entry of kind chosen, or no entry at all, gets this far.
    QGuiApplication::setDesktopFileName(qm::applicationId());
    // A file-manager entry chosen while the program runs goes to the running program.
    const std::optional<qm::ContextMenuCommand> chosen = menuCommand;
    // A failed delivery is no error: this start carries on as the running program and raises the
    // entry itself once the event loop turns, at the end of main.
    if (chosen && qm::deliverContextMenuEntry(chosen->key, chosen->path).ok()) return 0;
    // Drops the program's own path; logging, preInit and the container all get this same shortened
    // list.
    const QStringList arguments = application.arguments().mid(1);
    qm::LocaleSettings& locales = qm::LocaleSettings::instance();

    // This build has no local-notification facility or desktop notifier: both do nothing here.
    if (const qm::Status notifications = qm::initMobileNotification(nullptr); !notifications.ok()) {
        return startFailed(QStringLiteral("Cannot set up notifications"), notifications.error());
    }
    qm::PcNotificationManager::instance().init({});

    qm::startLogging(arguments);
    qm::PersistenceSetup setup;
    setup.setLocaleRaw = [&locales](const QString& tag) { locales.setLocaleRaw(tag); };
    setup.useDeviceLocale = [&locales] { locales.useDeviceLocale(); };
    qm::Result<std::unique_ptr<qm::PersistenceService>> opened = qm::PersistenceService::initialize(setup);
    if (!opened.ok()) return startFailed(QStringLiteral("Cannot open the settings"), opened.error());
    // Shared ownership, because main, the exit hook below and the container's overrides each hold
    // the store. The hook's copy keeps it alive for the final flush whichever of the others has
    // gone.
    const std::shared_ptr<qm::PersistenceService> store = std::move(opened).value();
    // The device history reaches the file a moment after it changes; an exit does not wait.
    qm::registerExitHook(QStringLiteral("settings"), [store](QDeadlineTimer) { (void)store->flush(); });

    // Declared before the objects that refer to it, such as the tray handling and the account and
    // connection screens, so it outlives them all.
    qm::MainWindow window;
    qm::DesktopWindow desktop(window, *store);
    const bool sleep = qm::preInit(*store, arguments, desktop);

    // Values the container cannot work out for itself. They are moved into it below, so anything
    // set after that point would not reach it.
    qm::StartupOverrides overrides;
    overrides.persistence = store;
    const qm::Result<qm::DeviceInfoResult> deviceInfo = qm::getDeviceInfo(*store);
    if (!deviceInfo.ok()) return startFailed(QStringLiteral("Cannot make the device id"), deviceInfo.error());
    overrides.deviceRawInfo = *deviceInfo;
    overrides.appArguments = arguments;
    overrides.tv = false;               // only Android reports TVs
    overrides.dynamicColors = qm::getDynamicColors();
    overrides.sleep = sleep;

    qm::TranslationProvider translations(locales);
    qm::AppContainer container(std::move(overrides));

    qm::installErrorHooks();
    // Settled once here, so the code below can use a plain reference instead of checking a result
    // each time.
    const qm::Result<qm::SettingsNotifier*> settings = container.settings();
    if (!settings.ok()) return startFailed(QStringLiteral("Cannot read the settings"), settings.error());
    qm::SettingsNotifier& settingsNotifier = *settings.value();
    // Read once and used twice: while the gate applies the server is not started, and main returns
    // with the gate's result instead of building the shell.
    const bool agreementGate = qm::agreementGateApplies(*store);
    // The server starts before the window is built, so peers get answers from the event loop's
    // first turn on; a request waits for that turn, by which time every screen below is installed.
    const auto [serverStarted, serverOutcome] = qm::Future<qm::Status>::make();
    // The two halves link a start begun here to a step that runs much later: the callback sets the
    // outcome, and the shell's postInit waits on serverStarted. On the gate path the outcome is
    // never set, but main returns before anything waits for it.
    if (!agreementGate) {
        container.restartServerFromSettings([outcome = serverOutcome](const qm::Status& started) { outcome.set(started); });
    }
    // Made before the gate because the gate's page takes its colour from this theme.
    qm::KVOApp root(application, settingsNotifier, *container.dynamicColors());
    if (agreementGate) {
        return qm::runAgreementGate(*store, QColor(root.theme().scheme.secondary), qm::deploymentPrivacyPolicy());
    }
    const qm::WindowLanguage language(locales);
    // Back in the foreground: this device's addresses may have changed meanwhile.
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &container,
                     [&container](Qt::ApplicationState state) {
                         // Other states, such as inactive or suspended, are ignored. The container
                         // is the connection's context object, so the connection ends with it.
                         if (state == Qt::ApplicationActive) container.networkState().fetchLocalIp();
                     });
    // The home shell starts the second step after its first frame.
    qm::HomeTabNotifier homeTab;
    qm::PCUIStateNotifier pcUIState;
    qm::ShellEvents shellEvents;
    // Collects what the home page will call. It is moved into the page further down, so every
    // field has to be filled before that move.
    qm::DesktopShellServices shell;
    shell.events = &shellEvents;
    shell.pendingSendList = container.pendingSendList();
    // A loading step reports through done on both paths: a missing provider passes its error on at
    // once, otherwise done follows the history's future.
    shell.loading.initConversationHistory = [&container](const qm::StepDone& done) {
        const qm::Result<qm::UnifyMessageProvider*> conversations = container.conversations();
        if (!conversations.ok()) return done(conversations.error());
        conversations.value()->initHistory().then(&container, done);
    };
    // Drives are optional at start: if their state cannot be had, this whole block is skipped and
    // the program goes on without these hooks.
    if (const qm::Result<qm::PanStateNotifier*> panState = container.panState(); panState) {
        qm::PanStateNotifier* drives = panState.value();
        drives->setClearSelection([&pcUIState] { pcUIState.setCurrentUserPan(nullptr); });
        // A transfer ends while its sheet may be open over the window.
        const auto toast = [&window](const QString& text) { qm::showToastOnTop(&window, text); };
        drives->setShowToast(toast);
        container.panSelect().setShowToast(toast);
        // The refresh on return needs the account as well, to ask whether somebody is signed in
        // before it fetches the list.
        if (const qm::Result<qm::AccountNotifier*> account = container.account(); account) {
            auto* onReturn = new qm::DriveListOnReturn([user = account.value()] { return user->isLogined(); },
                                                       [drives] { drives->fetchPanList(); }, std::chrono::minutes(1), &container);
            QObject::connect(&application, &QGuiApplication::applicationStateChanged, onReturn,
                             &qm::DriveListOnReturn::applicationStateChanged);
        }
    }
    // Writes its steps into shell.loading, so it too must come before the shell is moved away.
    qm::setSignedInStartFetches(container, shell.loading);
    // No store hooks are given, so incoming notices and replies go to the container's own cloud
    // message store and reply list.
    container.installImService(qm::makeMessagingChannel(container));
    shell.loading.initDeviceSettings = [&container](const qm::StepDone& done) {
        container.deviceSettings().initHistory().then(&container, done);
    };
    qm::ClipboardScreens clipboardScreens;
    // The window comes out of the tray first, since a question placed over a hidden window could
    // go unseen.
    clipboardScreens.askPermission = [&window, &desktop](const QString& title, const QString& text) {
        desktop.showFromTray();
        return qm::ConfirmDialog::answer(&window, title, text, {qm::t().general.notAllow(), qm::t().general.allow()});
    };
    clipboardScreens.showToast = [&window](const QString& text) { qm::showToast(&window, text); };
    container.installClipboardScreens(std::move(clipboardScreens));
    shell.loading.initPendingSendList = [&container](const qm::StepDone& done) {
        container.selectedSendingFiles().initDataFromLocal().then(&container, done);
    };
    // Stays null until the page is made near the end of main. The callbacks below capture the
    // variable by reference, not its value, so they see the page once it exists; until then they
    // return a null navigator or do nothing.
    qm::PCHomePage* home = nullptr;
    qm::AccountSetup account(container, window, [&home]() -> qm::ShellNavigator* { return home ? home->navigator() : nullptr; });
    container.installAccountScreens(account.screens());
    qm::ConnectionsSetup connections(
        container, pcUIState,
        [&home]() -> qm::ShellNavigator* { return home ? home->navigator() : nullptr; },
        [&window](const QString& title) { window.setWindowTitle(title); });
    connections.setUserHeadImage([&account](int size, QWidget* parent) { return account.makeUserHeadImage(size, parent); });
    qm::SettingsScreens settingsScreens(container, [&home]() -> qm::ShellNavigator* { return home ? home->navigator() : nullptr; });
    // The picture's size is read from the parent when it is made, so the frame must have its final
    // width by then: 40 pixels wide gives a 38-pixel picture.
    settingsScreens.setAccountPageHooks(qm::AccountPageHooks{
        // The picture fills its round frame inside a one-pixel border.
        .userHeadImage = [&account](QWidget* parent) { return account.makeUserHeadImage(parent->width() - 2, parent); },
        .openUserInfo = [&account] { account.openUserPage(); },
        .openLogin = [&container] { (void)container.openLoginPage(); },
        .openPrivacy = [&account] { account.openUserPrivacy(); },
        .openUserAgreement = [&account] { account.openUserAgreementPage(); },
    });
    // Set through setters because connections is built before the settings screens these callbacks
    // open.
    connections.setOpenTroubleshoot([&settingsScreens] { settingsScreens.openTroubleshoot(); });
    connections.setOpenMine([&settingsScreens] { settingsScreens.openMine(); });
    // If the sending services cannot be had, the click opens nothing; the same holds for the web
    // share below.
    connections.setOpenPendingFiles([&container, &home] {
        if (!home) return;
        const qm::Result<qm::SendingScreenServices> services = qm::sendingScreenServices(container);
        if (services) qm::openSelectedFilesPage(*home->navigator(), services.value());
    });
    connections.setOpenWebShare([&container, &home](const std::vector<qm::CrossFile>& files) {
        if (!home) return;
        const qm::Result<qm::SendingScreenServices> services = qm::sendingScreenServices(container);
        if (services) qm::openWebSendPage(*home->navigator(), services.value(), files);
    });
    // The page sources are nested: each takes the next one as its last argument, from connections
    // through files, clipboard and settings down to the placeholders. Services are passed as
    // functions, so they are looked up when a page asks for them and not here, where home is still
    // null.
    shell.pages = std::make_shared<qm::ConnectionsHomePages>(
        [&connections] { return connections.services(); },
        std::make_unique<qm::FileManagerHomePages>(
            [&container, &home] {
                // The inner capture refers to main's own variable, not to the outer closure, so it
                // stays valid after this function has returned.
                return qm::fileManagerTabServices(container, [&home] { return home ? home->navigator() : nullptr; });
            },
            std::make_unique<qm::ClipboardHomePages>(
                [&container] {
                    qm::ClipboardTabServices services;
                    services.history = &container.clipboardHistory();
                    services.copy = [&container](const QString& text) { return container.clipboard().copy(text, true); };
                    return services;
                },
                std::make_unique<qm::SettingsHomePages>(
                    [&settingsScreens] { return settingsScreens.settingsServices().value(); },  // checked at start
                    [&settingsScreens] { return settingsScreens.mineServices(); },
                    qm::makePlaceholderHomePages()))));
    shell.refreshFileManager = [&container] { container.fileManager().refreshData(); };
    // The server step only waits for the start begun earlier and passes its status on; it starts
    // nothing itself. The start notices follow as soon as postInit returns, whether or not that
    // status has arrived.
    shell.postInit = [&container, &window, serverStarted](const std::function<void(int)>&) {
        qm::PostInitSteps steps;
        steps.serverStarted = [&container, serverStarted](const std::function<void(qm::Status)>& done) {
            serverStarted.then(&container, done);
        };
        steps.startMulticastListener = [&container] { return container.startMulticastListener(); };
        qm::postInit(container, &window, std::move(steps));
        qm::tellStartNotices(container, &window);
    };
    shell.showFromTray = [&desktop] { desktop.showFromTray(); };
    // Reports done without waiting for the update check, so a slow answer cannot hold up the
    // loading.
    shell.loading.checkAppUpdate = [](const qm::StepDone& done) {
        qm::checkAppUpdate(false, {});
        done({});
    };
    // From here on the callbacks that captured home find a navigator. The window takes ownership
    // of the page as its central widget, so main never deletes it.
    home = new qm::PCHomePage(homeTab, pcUIState, std::move(shell));
    window.setCentralWidget(home);
    // Needs the page's navigator, so it cannot move above the creation of home.
    const qm::InstalledTransferScreens transferScreens(container, *home->navigator(), desktop);
    // The tray setting is read at each call, so a change applies without attaching again. Here
    // home is captured by value, which works only because it is already set.
    desktop.attach({&container.sleep(), [&settingsNotifier] { return settingsNotifier.state().minimizeToTray; },
                    &container.clipboard(), [home] {
                        home->navigator()->back();
                    }});
    // Connected before listening starts, so no entry can arrive while nobody handles it.
    qm::ContextMenuReceiver contextMenus;
    QObject::connect(&contextMenus, &qm::ContextMenuReceiver::entryChosen, &shellEvents,
                     &qm::ShellEvents::shortcutMenuClicked);
    // Not fatal: the program runs on without entries from later starts, and the log says so.
    if (const qm::Status listening = contextMenus.listen(); !listening.ok()) {
        qm::Logger(QStringLiteral("SystemContextMenus")).warning(QStringLiteral("context menu entries cannot reach the program"),
                                                               listening.error().message);
    }
    // The entry this start was given and could not deliver. The zero timer holds it back until the
    // event loop runs; chosen may be captured by reference because main's frame lasts as long as
    // the loop.
    if (chosen) {
        QTimer::singleShot(0, &shellEvents, [&shellEvents, &chosen] {
            emit shellEvents.shortcutMenuClicked(chosen->key, chosen->path);
        });
    }
    // The loop's return code is not used; a normal run ends through exitApplication.
    QApplication::exec();
    qm::exitApplication();
}

/*
 * Carries the program from its first log line to a shown window and running network services.
 * Logging is set up by one function, the steps before the container exists by another, and those
 * that need the container and a widget by the last two. Most failures here are logged or shown and
 * the start goes on; only the device information is returned as an error. Work that finishes later
 * holds its widget through a QPointer, since the widget may be gone by then.
 */
#include "app/startup.h"

#include "app/app_container.h"
#include "app/single_instance.h"
#include "core/db/app_database.h"
#include "core/foundation/device_id.h"
#include "core/foundation/exit_hooks.h"
#include "core/foundation/file_paths.h"
#include "core/foundation/log_line.h"
#include "core/foundation/logger.h"
#include "core/foundation/logger_manager.h"
#include "core/foundation/open_file_limit.h"
#include "core/foundation/platform.h"
#include "core/foundation/start_notices.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "core/settings/persistence_service.h"
#include "ui/theme/snack_bar.h"
#include "ui/window/desktop_window.h"
#include "ui/window/main_window.h"

#include <QPointer>

namespace qm {
namespace {

const Logger startupLog(QStringLiteral("Init"));

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString startNoticeText(StartNotice notice) {
    const auto& words = t().startNotices;
    switch (notice) {
    case StartNotice::historyLost: return words.historyLost();
    case StartNotice::historyPartlySaved: return words.historyPartlySaved();
    case StartNotice::identityRenewed: return words.identityRenewed();
    }
    // Reached only by a value outside the three cases; a new notice needs its own case above or
    // its line is blank.
    return {};
}

// Desktop systems: a second start hands over to the first instance; otherwise the window opens.
void checkSingleInstanceAndShowWindow(PersistenceService& store, const QStringList& arguments, DesktopWindow& desktop) {
    // The stored port, scheme, token and identity are taken to be those the first instance runs
    // with. The call blocks before the window opens, for at most 100 ms to connect plus 1000 ms
    // for the answer, 1100 ms in all.
    const Status answered = askRunningInstanceToShow(
        {store.getPort(), store.isHttps(), store.getShowToken(), store.getSecurityContext()});
    if (answered.ok()) exitApplication();
    // An ordinary first start also comes here, since nobody answers the request, so the error is
    // logged as information only.
    startupLog.info(QStringLiteral("禁止二次启动出现异常：") + answered.error().message);

    desktop.initWindow();  // tray, title, placement, launch at login
    startupLog.info(QStringLiteral("start args: [") + arguments.join(QStringLiteral(", ")) + u']');
    startupLog.info(QStringLiteral("autoStartMinimized = ") + boolText(store.isAutoStartLaunchMinimized()));
    startupLog.info(QStringLiteral("autoStart = ") + boolText(arguments.contains(QStringLiteral("autostart"))));
    // Opens even when launched at login with minimised start set.
    desktop.window().show();
}

}  // namespace

void startLogging(const QStringList& arguments) {
    LoggerManager& logs = LoggerManager::instance();
    (void)logs.init();  // reports its own failure; the program goes on without a file
    Logger::setRootLevel(rootLevelForArguments(arguments));
    logs.attachToRoot();
}

// Neither an unchanged file limit nor a missing save folder stops the start; both are only logged.
// The result is false on every path.
bool preInit(PersistenceService& store, const QStringList& arguments, DesktopWindow& desktop) {
    registerPluralRules(LocaleSettings::instance());
    // Every peer's connection takes a descriptor: the server caps its connections below the limit.
    if (const Status raised = raiseOpenFileLimit(); !raised.ok()) startupLog.warning(QStringLiteral("The open-file limit stays as it was"), raised.error().message);

    // Looked up for the log alone; the folder is not kept.
    const Result<QString> folder = getDefaultDestinationDirectory();
    if (folder.ok()) {
        startupLog.info(QStringLiteral("当前应用默认目录为：") + *folder);
    } else {
        startupLog.warning(QStringLiteral("No default save folder"), folder.error().message);
    }

    // Other systems skip both the instance check and the opening of the window, but the hot keys
    // are registered either way.
    if (checkPlatformIsDesktop()) checkSingleInstanceAndShowWindow(store, arguments, desktop);
    desktop.registerHotKeys();
    return false;
}

// Made once per process: after the first success the same answer comes back, whatever store is
// passed. A failure is not kept, so a later call tries again.
Result<DeviceInfoResult> getDeviceInfo(PersistenceService& store) {
    static std::optional<DeviceInfoResult> made;
    if (made) return *made;
    PreferenceStore& preferences = store.getSP();
    // getDeviceId gets the stored id together with a function that writes a new one back under the
    // same key, so that the next start finds it.
    const Result<QString> id = getDeviceId(preferences.getString(kDeviceIdKey), [&preferences](const QString& newId) {
        return preferences.setString(kDeviceIdKey, newId);
    });
    if (!id.ok()) return id.error();
    made = describeThisMachine(*id);
    return *made;
}

void postInit(AppContainer& container, QWidget* context, PostInitSteps steps) {
    container.im().initIM();
    // The system bars' style: desktop systems have none to set.

    const QPointer<QWidget> screen(context);
    // Moves only the listener step out of `steps`; `serverStarted` is still used below. The
    // closure is copied into the later callback, as this function has returned by then.
    const auto startListener = [listener = std::move(steps.startMulticastListener)] {
        if (!listener) return;
        const Status started = listener();
        if (!started.ok()) startupLog.warning(QStringLiteral("Starting multicast listener failed"), started.error().message);
        // Shared content arrives only on mobile systems: nothing more to hook up here.
    };
    // With no server start to wait for, the listener starts at once.
    if (!steps.serverStarted) {
        startListener();
        return;
    }
    // The listener starts whether or not the server did. A server error is shown only while the
    // widget still exists.
    steps.serverStarted([screen, startListener](const Status& restarted) {
        if (!restarted.ok() && screen) showSnackBar(screen, restarted.error().message);
        startListener();
    });
}

// Waits for the database and then for the secrets before it collects the notices, so that those
// raised by either are included.
void tellStartNotices(AppContainer& container, QWidget* context) {
    const QPointer<QWidget> screen(context);
    const Result<PersistenceService*> persistence = container.persistence();
    if (!screen || !persistence) return;
    const auto tell = [screen] {
        QStringList lines;
        // The notices are taken once and shown in a single bar, one line each: two notices give
        // two lines, and none gives no bar.
        for (const StartNotice notice : takeStartNotices()) lines << startNoticeText(notice);
        if (screen && !lines.isEmpty()) showSnackBar(screen, lines.join(QLatin1Char('\n')));
    };
    // The empty job is there only to be waited for. Its status is ignored, so the notices are told
    // even when the database failed.
    container.database().run([](SqliteConnection&) {}).then(screen, [screen, store = persistence.value(), tell](const Status&) {
        if (screen) store->whenSecretsLoaded(screen, tell);
    });
}

}  // namespace qm

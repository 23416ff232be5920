#include "app/startup.h"

#include "app/app_container.h"
#include "app/single_instance.h"
#include "core/foundation/device_id.h"
#include "core/foundation/exit_hooks.h"
#include "core/foundation/file_paths.h"
#include "core/foundation/log_line.h"
#include "core/foundation/logger.h"
#include "core/foundation/logger_manager.h"
#include "core/foundation/platform.h"
#include "core/i18n/locale_settings.h"
#include "core/settings/persistence_service.h"
#include "ui/window/main_window.h"

namespace qm {
namespace {

const Logger log(QStringLiteral("Init"));

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Desktop systems: a second start hands over to the first instance; otherwise the window opens.
void checkSingleInstanceAndShowWindow(PersistenceService& store, const QStringList& arguments, MainWindow& window) {
    const Status answered = askRunningInstanceToShow(
        {store.getPort(), store.isHttps(), store.getShowToken(), store.getSecurityContext()});
    if (answered.ok()) exitApplication();
    log.info(QStringLiteral("禁止二次启动出现异常：") + answered.error().message);

    window.setWindowTitle(QStringLiteral("Quillmoss"));
    log.info(QStringLiteral("start args: [") + arguments.join(QStringLiteral(", ")) + u']');
    log.info(QStringLiteral("autoStartMinimized = ") + boolText(store.isAutoStartLaunchMinimized()));
    log.info(QStringLiteral("autoStart = ") + boolText(arguments.contains(QStringLiteral("autostart"))));
    // Opens even when launched at login with minimised start set.
    window.show();
}

}  // namespace

bool preInit(PersistenceService& store, const QStringList& arguments, MainWindow& window) {
    LoggerManager& logs = LoggerManager::instance();
    (void)logs.init();  // reports its own failure; the program goes on without a file
    Logger::setRootLevel(rootLevelForArguments(arguments));
    logs.attachToRoot();
    registerPluralRules(LocaleSettings::instance());

    const Result<QString> folder = getDefaultDestinationDirectory();
    if (folder.ok()) {
        log.info(QStringLiteral("当前应用默认目录为：") + *folder);
    } else {
        log.warning(QStringLiteral("No default save folder"), folder.error().message);
    }

    if (checkPlatformIsDesktop()) checkSingleInstanceAndShowWindow(store, arguments, window);
    return false;
}

Result<DeviceInfoResult> getDeviceInfo(PersistenceService& store) {
    static std::optional<DeviceInfoResult> made;
    if (made) return *made;
    PreferenceStore& preferences = store.getSP();
    const Result<QString> id = getDeviceId(preferences.getString(kDeviceIdKey), [&preferences](const QString& newId) {
        return preferences.setString(kDeviceIdKey, newId);
    });
    if (!id.ok()) return id.error();
    made = describeThisMachine(*id);
    return *made;
}

void postInit(AppContainer& container) {
    container.im().initIM();
}

}  // namespace qm

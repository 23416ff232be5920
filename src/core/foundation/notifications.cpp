/*
 * Connects local notifications to the rest of the program. The mobile path registers the action
 * categories and two callbacks with a facility it is handed; both callbacks end in signals of one
 * process-wide feeds object, so subscribers need not know the facility. The Windows path is
 * separate: it shares no state with the feeds and only remembers whether its set-up succeeded.
 */
#include "core/foundation/notifications.h"

#include <QDebug>

namespace qm {

std::vector<NotificationCategory> notificationCategories() {
    using Kind = NotificationAction::Kind;
    return {
        {QStringLiteral("textCategory"),
         {{QStringLiteral("text_1"), QStringLiteral("Action 1"), Kind::textInput, QStringLiteral("Send"),
           QStringLiteral("Placeholder")}},
         false},
        {QStringLiteral("addFilesCategory"),
         {{QStringLiteral("addFilesIdentifier"), QStringLiteral("添加"), Kind::plain, {}, {}}},
         false},
        {QStringLiteral("plainCategory"),
         {{QStringLiteral("id_1"), QStringLiteral("Action 1"), Kind::plain, {}, {}},
          {QStringLiteral("id_2"), QStringLiteral("Action 2 (destructive)"), Kind::destructive, {}, {}},
          {QStringLiteral("id_3"), QStringLiteral("Action 3 (foreground)"), Kind::foreground, {}, {}},
          {QStringLiteral("id_4"), QStringLiteral("Action 4 (auth required)"), Kind::authenticationRequired, {}, {}}},
         true},
    };
}

NotificationFeeds& NotificationFeeds::instance() {
    static NotificationFeeds feeds;
    return feeds;
}

void handleNotificationResponse(const NotificationResponse& response) {
    const bool tappedNotification = response.type == NotificationResponse::Type::selectedNotification;
    // The id must match the foreground action in notificationCategories(); change both together. A
    // text reply or a tap on "id_1" emits nothing.
    const bool tappedForegroundAction = response.type == NotificationResponse::Type::selectedNotificationAction &&
                                        response.actionId == QStringLiteral("id_3");
    if (tappedNotification || tappedForegroundAction) emit NotificationFeeds::instance().selectNotification(response.payload);
}

Status initMobileNotification(LocalNotificationFacility* facility, Platform platform) {
    // Tested before the pointer, so a platform outside these two succeeds even with a null
    // facility.
    if (!checkPlatform({Platform::Android, Platform::MacOs}, platform)) return {};
    if (!facility) return Error{QStringLiteral("no local notification facility")};
    (void)facility->launchDetails();
    NotificationSettings settings;
    settings.categories = notificationCategories();
    // Captures nothing, so the facility may keep it for as long as it likes; the id and payload
    // are dropped here.
    settings.onDidReceiveLocalNotification = [](int, const QString& title, const QString& body,
                                                const std::optional<QString>&) {
        emit NotificationFeeds::instance().didReceiveLocalNotification({title, body});
    };
    return facility->initialize(settings, &handleNotificationResponse);
}

PcNotificationManager& PcNotificationManager::instance() {
    static PcNotificationManager manager;
    return manager;
}

void PcNotificationManager::init(const SetUp& setUp, Platform platform) {
    // Only a success sets `ready_`, so after a failed set-up a later call tries again.
    if (platform != Platform::Windows || ready_) return;
    // An empty `setUp` is turned into an error, so it takes the same path as a set-up that failed:
    // it is logged, and the caller learns of it only through initialized().
    const Status made = setUp ? setUp(QStringLiteral("Quillmoss"), QStringLiteral("requireCreate"))
                              : Status(Error{QStringLiteral("no desktop notifier")});
    if (made.ok()) {
        ready_ = true;
        qDebug().noquote() << QStringLiteral("PC通知初始化成功");
    } else {
        qDebug().noquote() << QStringLiteral("PC通知初始化失败: ") + made.error().message;
    }
}

}  // namespace qm

#pragma once

#include "core/foundation/platform.h"
#include "core/foundation/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// A notification delivered while the application is in the foreground (older Apple systems).
struct ReceivedNotification {
    QString title;
    QString body;

    bool operator==(const ReceivedNotification&) const = default;
};

struct NotificationAction {
    enum class Kind { plain, textInput, destructive, foreground, authenticationRequired };

    QString id;
    QString title;
    Kind kind = Kind::plain;
    QString buttonTitle;  // text input only
    QString placeholder;  // text input only

    bool operator==(const NotificationAction&) const = default;
};

struct NotificationCategory {
    QString id;
    std::vector<NotificationAction> actions;
    bool titleVisibleWhenPreviewsHidden = false;

    bool operator==(const NotificationCategory&) const = default;
};

// The categories declared on Apple systems, in order: text, add files, plain.
std::vector<NotificationCategory> notificationCategories();

// What the facility reports when the user taps a notification or one of its actions.
struct NotificationResponse {
    enum class Type { selectedNotification, selectedNotificationAction };

    int id = 0;
    Type type = Type::selectedNotification;
    QString actionId;
    std::optional<QString> payload;
    std::optional<QString> input;
};

// The set-up handed to the local-notification facility.
struct NotificationSettings {
    // Apple: permission asked for at initialisation, shown by default, and the categories.
    bool requestAlert = true, requestSound = true, requestBadge = true;
    bool requestProvisional = false, requestCritical = false;
    bool presentAlert = true, presentSound = true, presentBadge = true, presentBanner = true, presentList = true;
    std::vector<NotificationCategory> categories;
    // Android: the default icon.
    QString androidIcon = QStringLiteral("app_flash");
    // Apple, legacy: a notification shown while in the foreground.
    std::function<void(int id, const QString& title, const QString& body, const std::optional<QString>& payload)>
        onDidReceiveLocalNotification;
};

// The operating system's local notifications (Android, macOS); this build has none on Linux.
class LocalNotificationFacility {
public:
    virtual ~LocalNotificationFacility() = default;
    // Details of a notification that launched the application, if any.
    virtual std::optional<NotificationResponse> launchDetails() = 0;
    virtual Status initialize(const NotificationSettings& settings,
                              std::function<void(const NotificationResponse&)> onResponse) = 0;
};

// The two broadcast feeds the home shells subscribe to.
class NotificationFeeds : public QObject {
    Q_OBJECT
public:
    static NotificationFeeds& instance();

signals:
    // A tap on a notification or on its foreground action, with the notification's payload.
    void selectNotification(const std::optional<QString>& payload);
    void didReceiveLocalNotification(const qm::ReceivedNotification& notification);
};

// A tap on the notification itself or on the action "id_3" passes the payload on; others are ignored.
void handleNotificationResponse(const NotificationResponse& response);

// Android and macOS: initialises the facility with the categories and the handlers. Elsewhere
// nothing. A failure of the facility is returned to start-up.
Status initMobileNotification(LocalNotificationFacility* facility, Platform platform = currentPlatform());

// The Windows desktop notifier, set up at most once per process ("Quillmoss", shortcut policy
// "requireCreate"). Elsewhere nothing.
class PcNotificationManager {
public:
    using SetUp = std::function<Status(const QString& appName, const QString& shortcutPolicy)>;

    // The process's one manager.
    static PcNotificationManager& instance();

    void init(const SetUp& setUp, Platform platform = currentPlatform());
    bool initialized() const { return ready_; }

private:
    bool ready_ = false;
};

}  // namespace qm

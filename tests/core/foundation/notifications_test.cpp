/*
 * Drives the notification code with a fake facility and reads the results from the signals of the
 * single NotificationFeeds instance. A response given to handleNotificationResponse comes out as a
 * selectNotification signal or is dropped. The set-up runs the other way: initMobileNotification
 * gives the facility its settings and callbacks and returns the facility's status to the caller.
 * PcNotificationManager is tested apart from these, with a counting callback as its set-up
 * function.
 */
#include "core/foundation/notifications.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Records what the set-up hands over, so that a test can inspect the settings and invoke their
// callbacks later. A test that wants a failure sets result before the set-up runs; left alone, it
// counts as success.
class FakeFacility : public LocalNotificationFacility {
public:
    std::optional<NotificationResponse> launchDetails() override {
        ++launchQueries;
        return std::nullopt;
    }
    Status initialize(const NotificationSettings& given, std::function<void(const NotificationResponse&)> handler) override {
        settings = given;
        onResponse = std::move(handler);
        return result;
    }

    int launchQueries = 0;
    NotificationSettings settings;
    std::function<void(const NotificationResponse&)> onResponse;
    Status result;
};

// Returns the payloads signalled while act runs. The feeds instance outlives this call and the
// lambda refers to a local vector, so the connection must be cut before returning.
std::vector<std::optional<QString>> collectSelections(const std::function<void()>& act) {
    std::vector<std::optional<QString>> payloads;
    const QMetaObject::Connection connection =
        QObject::connect(&NotificationFeeds::instance(), &NotificationFeeds::selectNotification,
                         [&payloads](const std::optional<QString>& payload) { payloads.push_back(payload); });
    act();
    QObject::disconnect(connection);
    return payloads;
}

TEST(Notifications, OnlyTapsOnTheNotificationOrTheForegroundActionReachTheFeed) {
    using Type = NotificationResponse::Type;
    struct Case {
        const char* what;
        NotificationResponse response;
        std::vector<std::optional<QString>> expected;
    };
    // In the last column {std::nullopt} means one signal without a payload, while {} means no
    // signal. Among the actions just id_3 gets through: id_2 is dropped although it carries the
    // payload "r", and text_1 although it carries input.
    const Case cases[] = {
        {"tap with payload", {1, Type::selectedNotification, {}, QStringLiteral("p"), {}}, {QStringLiteral("p")}},
        {"tap without payload", {2, Type::selectedNotification, {}, std::nullopt, {}}, {std::nullopt}},
        {"foreground action", {3, Type::selectedNotificationAction, QStringLiteral("id_3"), QStringLiteral("q"), {}},
         {QStringLiteral("q")}},
        {"destructive action", {4, Type::selectedNotificationAction, QStringLiteral("id_2"), QStringLiteral("r"), {}}, {}},
        {"text action", {5, Type::selectedNotificationAction, QStringLiteral("text_1"), {}, QStringLiteral("hi")}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collectSelections([&c] { handleNotificationResponse(c.response); }), c.expected) << c.what;
    }
}

TEST(Notifications, TheSetUpRunsOnAndroidAndMacOsOnly) {
    for (const auto& [platform, runs] : {std::pair{Platform::Linux, false}, std::pair{Platform::Windows, false},
                                         std::pair{Platform::Ios, false}, std::pair{Platform::Android, true},
                                         std::pair{Platform::MacOs, true}}) {
        // A new facility for each platform, so that the query count starts at zero and an earlier
        // handler can't be mistaken for this platform's.
        FakeFacility facility;
        EXPECT_TRUE(initMobileNotification(&facility, platform).ok());
        EXPECT_EQ(facility.launchQueries, runs ? 1 : 0);
        EXPECT_EQ(static_cast<bool>(facility.onResponse), runs);
    }
    // On a platform without this set-up the facility is not needed, so null is accepted.
    EXPECT_TRUE(initMobileNotification(nullptr, Platform::Linux).ok());
}

TEST(Notifications, TheFacilityGetsTheCategoriesAndItsFailureReachesStartUp) {
    FakeFacility facility;
    facility.result = Error{QStringLiteral("denied")};
    const Status made = initMobileNotification(&facility, Platform::MacOs);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().message, QStringLiteral("denied"));

    // The fake stores the settings before it returns its error, so they can be examined although
    // the set-up failed.
    const std::vector<NotificationCategory>& categories = facility.settings.categories;
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0].id, QStringLiteral("textCategory"));
    EXPECT_EQ(categories[0].actions[0].buttonTitle, QStringLiteral("Send"));
    EXPECT_EQ(categories[1].actions[0].title, QStringLiteral("添加"));
    EXPECT_EQ(categories[2].actions.size(), 4u);
    EXPECT_EQ(categories[2].actions[2].kind, NotificationAction::Kind::foreground);
    EXPECT_TRUE(categories[2].titleVisibleWhenPreviewsHidden);
    EXPECT_EQ(facility.settings.androidIcon, QStringLiteral("app_flash"));

    // The legacy foreground callback feeds the second stream.
    std::vector<ReceivedNotification> received;
    const QMetaObject::Connection connection = QObject::connect(
        &NotificationFeeds::instance(), &NotificationFeeds::didReceiveLocalNotification,
        [&received](const ReceivedNotification& notification) { received.push_back(notification); });
    // The callback also takes an id and a payload, here 7 and "P", but the feed passes on just the
    // title and the body.
    facility.settings.onDidReceiveLocalNotification(7, QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("P"));
    QObject::disconnect(connection);
    EXPECT_EQ(received, (std::vector<ReceivedNotification>{{QStringLiteral("T"), QStringLiteral("B")}}));
}

TEST(Notifications, TheWindowsNotifierIsSetUpOnceAndRetriedAfterAFailure) {
    PcNotificationManager manager;
    int setUps = 0;
    Status next = Error{QStringLiteral("busy")};
    // Captures next by reference, so assigning to it below changes what the following set-up
    // attempt returns.
    const PcNotificationManager::SetUp setUp = [&](const QString& name, const QString& policy) {
        ++setUps;
        EXPECT_EQ(name, QStringLiteral("Quillmoss"));
        EXPECT_EQ(policy, QStringLiteral("requireCreate"));
        return next;
    };
    manager.init(setUp, Platform::Linux);
    EXPECT_EQ(setUps, 0);
    manager.init(setUp, Platform::Windows);
    EXPECT_FALSE(manager.initialized());
    next = {};
    manager.init(setUp, Platform::Windows);
    manager.init(setUp, Platform::Windows);
    EXPECT_TRUE(manager.initialized());
    // Linux adds nothing. On Windows the failed attempt counts one and the retry two, and the
    // third call does nothing because the manager is initialized by then.
    EXPECT_EQ(setUps, 2);
}

}  // namespace
}  // namespace qm

/*
 * Runs the tray's handlers directly, without a visible tray, and counts which hook each one calls.
 * It also checks the icon chosen for each platform and that a tray that cannot be set up yields a
 * null pointer and a logged warning.
 */
#include "ui/window/tray.h"

#include "core/foundation/logger.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace qm {
namespace {

struct Calls {
    int shown = 0;
    int exits = 0;
    // The hooks point back at this object, so it has to outlive the tray that gets them and must
    // not be moved meanwhile.
    AppTray::Hooks hooks() {
        return {[this] { ++shown; }, [this] { ++exits; }};
    }
};

TEST(Tray, MenuItemsAreFoundByTheirKey) {
    struct Case {
        QString key;
        int shown;
        int exits;
    };
    // "close" is the key that ends the program. An unknown key such as "quit" and a null key run
    // neither hook.
    for (const Case& c : {Case{QStringLiteral("open"), 1, 0}, Case{QStringLiteral("close"), 0, 1},
                          Case{QStringLiteral("quit"), 0, 0}, Case{QString(), 0, 0}}) {
        Calls calls;
        AppTray tray(calls.hooks(), Platform::Linux);
        tray.onMenuItemClicked(c.key);
        EXPECT_EQ(calls.shown, c.shown) << c.key.toStdString();
        EXPECT_EQ(calls.exits, c.exits) << c.key.toStdString();
    }
    EXPECT_EQ(trayEntryFromKey(QStringLiteral("open")), TrayEntry::open);
    // The lookup minds upper and lower case.
    EXPECT_EQ(trayEntryFromKey(QStringLiteral("Open")), std::nullopt);
}

TEST(Tray, LeftClickShowsTheWindowExceptOnMacOs) {
    for (const auto& [platform, shown] : {std::pair{Platform::Linux, 1}, std::pair{Platform::Windows, 1},
                                          std::pair{Platform::MacOs, 0}}) {
        Calls calls;
        // The tray is a temporary that is gone after this statement, so the hook has to run within
        // the click and not later.
        AppTray(calls.hooks(), platform).onIconClicked();
        EXPECT_EQ(calls.shown, shown);
    }
}

TEST(Tray, IconPerPlatform) {
    EXPECT_EQ(trayIconPath(Platform::Windows), QStringLiteral(":/assets/img/logo-32.ico"));
    EXPECT_EQ(trayIconPath(Platform::MacOs), QStringLiteral(":/assets/img/logo-32-black.png"));
    EXPECT_EQ(trayIconPath(Platform::Linux), QStringLiteral(":/assets/img/logo-32.png"));
    EXPECT_FALSE(QIcon(trayIconPath(Platform::Linux)).isNull());
}

TEST(Tray, WithoutATrayHostTheWarningIsLoggedAndTheProgramGoesOn) {
    std::vector<LogRecord> records;
    Logger::setRootListener([&records](const LogRecord& record) { records.push_back(record); });
    Calls calls;
    // The offscreen platform has no tray.
    EXPECT_EQ(initTray(calls.hooks(), Platform::Linux), nullptr);
    // Both calls return null, yet a single record is expected below, so one of the two platforms
    // gives up without a warning.
    EXPECT_EQ(initTray(calls.hooks(), Platform::Android), nullptr);
    // Cleared before the fatal check: an early return there would leave the logger with a
    // reference to a list that no longer exists.
    Logger::setRootListener({});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::Warning);
    EXPECT_EQ(records[0].loggerName, QStringLiteral("TrayHelper"));
    EXPECT_EQ(records[0].message, QStringLiteral("Failed to init tray"));
    EXPECT_TRUE(records[0].error.has_value());
}

}  // namespace
}  // namespace qm

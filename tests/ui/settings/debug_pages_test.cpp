// The debug screens over the real logs and TLS identity of a container, and their pictures with the
// licence page for a person to look at (only when QM_SCREENSHOT_DIR names a folder).
#include "ui/settings/debug_pages.h"

#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "core/lan/security_notifier.h"
#include "settings_fixture.h"
#include "support/accessibility_check.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "ui/settings/about_pages.h"
#include "ui/shell/shell_navigator.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_style.h"
#include "ui/views/copyable_text.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace qm {
namespace {

// Opens the debug screens over the logs and the TLS identity of the fixture's container and checks
// both what they show and what their buttons change there. services() points into container_ and
// sends pushes, opened folders and identity changes to members of the fixture. A pushed page and
// its title are stored at the same index of pages and pushed, and the screenshot test depends on
// that. logFiles has to be set before a page that lists the files is built.
class DebugPagesTest : public test::SettingsFixture {
protected:
    DebugScreenServices services() {
        DebugScreenServices s;
        s.discoveryLogs = &container_->discoveryLogs();
        s.httpLogs = &container_->httpLogs();
        s.security = container_->security().value();
        // Writes a line to the log instead of sending anything, so a press of the button can be
        // seen on the log screen.
        s.announce = [this] { container_->discoveryLogs().addLog(QStringLiteral("announced")); };
        s.identityReplaced = [this] { ++replaced; };
        // Returns a copy of the member as it is at the time of the call, so a test can replace the
        // list with an Error between two pages.
        s.logFiles = [this] { return logFiles; };
        // Joins both arguments into one string, folder first: "/logs" and "a.log" are recorded as
        // "/logs|a.log".
        s.openFolder = [this](const QString& name, const QString& folder) { opened << folder + u'|' + name; };
        s.push = [this](QWidget* page, const QString& title) {
            pushed << title;
            pages.emplace_back(page);
        };
        return s;
    }

    Result<std::vector<LogFile>> logFiles = std::vector<LogFile>{};
    int replaced = 0;
    QStringList opened;
    QStringList pushed;
    std::vector<std::unique_ptr<QWidget>> pages;
};

TEST_F(DebugPagesTest, DebugPageShowsNoArgumentsAsADashAndOpensTheOtherScreens) {
    DebugPage page(services());
    QStringList values;
    for (const CopyableText* value : page.findChildren<CopyableText*>()) values << value->text();
    // Stops the test here if the count differs, since the lines below index into the list.
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0], QStringLiteral("false"));
    EXPECT_EQ(values[1], QStringLiteral("-"));
    EXPECT_EQ(values[2], QString::fromLatin1(qVersion()));
    // The buttons are named more0 to more3, and their order is the order of the titles expected
    // below.
    for (int i = 0; i < 4; ++i) page.findChild<QPushButton*>(QStringLiteral("more%1").arg(i))->click();
    EXPECT_EQ(pushed, (QStringList{QStringLiteral("Security Debug"), QStringLiteral("Discovery Debug"), QStringLiteral("HTTP Logs"),
                                   QStringLiteral("App Logs")}));
}

TEST_F(DebugPagesTest, LogScreenFollowsTheLogAndClearEmptiesIt) {
    // Added before the page exists, to show that a new page starts with the lines already logged.
    container_->discoveryLogs().addLog(QStringLiteral("first"));
    LanLogPage page(container_->discoveryLogs(), QStringLiteral("Discovery Debug"), services().announce);
    EXPECT_EQ(page.lines(), QStringList{QStringLiteral("first")});
    page.findChildren<QPushButton*>().first()->click();  // Announce
    // The open page shows the new line without being rebuilt, so it listens to the log.
    EXPECT_EQ(page.lines(), (QStringList{QStringLiteral("first"), QStringLiteral("announced")}));
    page.findChildren<QPushButton*>().last()->click();  // Clear
    EXPECT_EQ(page.lines(), QStringList());
    // Clear empties the log itself, not just the lines on the screen.
    EXPECT_TRUE(container_->discoveryLogs().state().isEmpty());
}

TEST_F(DebugPagesTest, ResetShowsANewFingerprint) {
    SecurityDebugPage page(services());
    const QString before = page.shownFingerprint();
    EXPECT_EQ(before, container_->security().value()->state().certificateHash);
    page.reset();
    // The reset finishes later, through the event loop. identityReplaced raises the counter, and
    // the wait gives up after 30 seconds.
    ASSERT_TRUE(test::processEventsUntil([&] { return replaced == 1; }, 30000));
    EXPECT_NE(page.shownFingerprint(), before);
    // 64 hexadecimal digits of 4 bits each make a 256-bit hash, written in capitals without
    // separators.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{64}$")).match(page.shownFingerprint()).hasMatch());
}

TEST_F(DebugPagesTest, LogFilesAreListedInReverseWithTheirFolder) {
    logFiles = std::vector<LogFile>{{QStringLiteral("kvo-app-2026-1-1.log"), QStringLiteral("/logs/kvo-app-2026-1-1.log"),
                                     QStringLiteral("2026-01-01"), QStringLiteral("1 KB")},
                                    {QStringLiteral("kvo-app-2026-1-2.log"), QStringLiteral("/logs/kvo-app-2026-1-2.log"),
                                     QStringLiteral("2026-01-02"), QStringLiteral("2 KB")}};
    AppLogsPage page(services());
    const QList<QWidget*> tiles = page.findChildren<QWidget*>(QStringLiteral("logFile"));
    ASSERT_EQ(tiles.size(), 2);
    // The files were given oldest first and the page turns them round, so the first tile is the
    // one of 2 January.
    EXPECT_EQ(tiles[0]->findChild<QLabel*>()->text(), QStringLiteral("2026-01-02(2 KB)"));
    tiles[0]->findChild<QPushButton*>()->click();
    // The folder is the file's path without its name: "/logs/kvo-app-2026-1-2.log" is opened as
    // "/logs" with the file name beside it.
    EXPECT_EQ(opened, QStringList{QStringLiteral("/logs|kvo-app-2026-1-2.log")});

    // With an error instead of a list the page still opens, and its first label carries the
    // message.
    logFiles = Error{QStringLiteral("folder gone")};
    AppLogsPage failed(services());
    EXPECT_NE(failed.findChild<QLabel*>()->text().indexOf(QStringLiteral("Log load exception: folder gone")), -1);
}

TEST_F(DebugPagesTest, EveryControlHasASpokenName) {
    // Gives the discovery log a line and the file list an entry, so the check below also covers
    // the controls that come with content.
    container_->discoveryLogs().addLog(QStringLiteral("announced"));
    logFiles = std::vector<LogFile>{{QStringLiteral("kvo-app-2026-1-1.log"), QStringLiteral("/logs/kvo-app-2026-1-1.log"),
                                     QStringLiteral("2026-01-01"), QStringLiteral("1 KB")}};
    DebugPage debug(services());
    for (int i = 0; i < 4; ++i) debug.findChild<QPushButton*>(QStringLiteral("more%1").arg(i))->click();
    // Holds borrowed pointers: debug lives on the stack and the pushed pages belong to the
    // fixture.
    std::vector<QWidget*> shown{&debug};
    for (const std::unique_ptr<QWidget>& page : pages) shown.push_back(page.get());
    for (QWidget* page : shown) {
        // Adds the page's class to a failure message, as the checks below are the same for all
        // five pages.
        SCOPED_TRACE(page->metaObject()->className());
        EXPECT_FALSE(page->accessibleName().isEmpty());
        page->resize(400, 500);
        page->show();
        EXPECT_EQ(test::badlyNamedControls(page), QStringList());
    }
}

// Saves pictures of the debug screens and the licence page, using the services of the tests above.
// It is skipped unless QM_SCREENSHOT_DIR is set.
class DebugScreenshots : public DebugPagesTest {
protected:
    void SetUp() override {
        folder_ = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        // Skipping returns from here before the base SetUp has run. The test body is then left
        // out, but TearDown is still called.
        if (folder_.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
        DebugPagesTest::SetUp();
        QDir().mkpath(folder_);
    }
    void TearDown() override {
        // An empty folder means that the base SetUp did not run, so there is nothing for the base
        // to take down.
        if (!folder_.isEmpty()) DebugPagesTest::TearDown();
    }

    QString folder_;
};

TEST_F(DebugScreenshots, DebugScreensAndTheLicenceInBothDirections) {
    // Any non-empty value chooses the dark theme, even "0".
    const bool dark = !qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty();
    applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
    container_->discoveryLogs().addLog(QStringLiteral("[ANNOUNCE/TCP] Sent announcement to 192.168.178.23:53317 (https)"));
    container_->discoveryLogs().addLog(QStringLiteral("[DISCOVER/UDP] Received from Pixel-8-Pro-of-someone-with-a-long-name"));
    container_->httpLogs().addLog(
        QStringLiteral("POST https://192.168.178.23:53317/api/parcelnet/v2/prepare-upload?sessionId=0f6c2a39-6d4e-4cc3-9a5d-3b6a8d2e7f10"));
    logFiles = std::vector<LogFile>{
        {QStringLiteral("kvo-app-2026-12-14.log"),
         QStringLiteral("/home/someone/.local/share/Quillmoss/kvo/log/kvo-app-2026-12-14.log"), QStringLiteral("2026-12-14"),
         QStringLiteral("12.5 KB")},
        {QStringLiteral("kvo-app-2026-12-15.log"),
         QStringLiteral("/home/someone/.local/share/Quillmoss/kvo/log/kvo-app-2026-12-15.log"), QStringLiteral("2026-12-15"),
         QStringLiteral("3.1 MB")}};
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        // Set before the pages are built, so that their texts and the pushed titles come out in
        // this language.
        locales.setLocale(locale);
        const QString tag = languageTag(locale);
        auto* debug = new DebugPage(services());
        for (int i = 0; i < 4; ++i) debug->findChild<QPushButton*>(QStringLiteral("more%1").arg(i))->click();
        const QStringList names{QStringLiteral("security"), QStringLiteral("discovery"), QStringLiteral("http-logs"),
                                QStringLiteral("app-logs")};
        // Name, title and page; each goes to a navigator of its own, which owns it.
        std::vector<std::tuple<QString, QString, QWidget*>> shots{{QStringLiteral("debug"), t().general.debug(), debug}};
        for (size_t i = 0; i < pages.size(); ++i) {
            // names, pushed and pages share one order, that of the buttons more0 to more3.
            // release() gives up the page because the navigator will own it; keeping it here as
            // well would delete it twice.
            shots.emplace_back(names[static_cast<int>(i)], pushed[static_cast<int>(i)], pages[i].release());
        }
        shots.emplace_back(QStringLiteral("licence"), t().general.parcelnetLicense(), new ParcelnetLicense);
        for (const auto& [name, title, page] : shots) {
            // Made anew for each picture and destroyed at the end of the round together with the
            // page it was given.
            ShellNavigator navigator(new QLabel(QStringLiteral("home")));
            navigator.push(page, title);
            navigator.resize(400, 500);
            navigator.show();
            // The condition is never true, so this handles events for the full 300 ms before the
            // picture is taken.
            test::processEventsUntil([] { return false; }, 300);
            // The name "debug" with the tag "en" gives settings-debug-en-400x500.png. The theme is
            // not part of it, so a dark run into the same folder replaces the light pictures.
            const QString file = folder_ + QStringLiteral("/settings-%1-%2-400x500.png").arg(name, tag);
            EXPECT_TRUE(navigator.grab().save(file)) << file.toStdString();
        }
        // After release() the list holds null pointers. Both lists are emptied so that index 0 is
        // again the first page pushed in the next language.
        pages.clear();
        pushed.clear();
    }
    // Locale and theme belong to the whole process and would carry over into tests that run later.
    locales.setLocale(AppLocale::en);
    applyTheme(*qApp, getTheme(ColorMode::system, Brightness::light, nullptr));
}

}  // namespace
}  // namespace qm

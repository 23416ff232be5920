// Pictures of the header and the connections tab in their main states, for a person to look
// at. Runs only when QM_SCREENSHOT_DIR names the folder to write them to; otherwise skipped.
#include "connections_fixture.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "ui/connections/connections_home_pages.h"
#include "ui/connections/connections_tab.h"
#include "ui/connections/home_menus.h"
#include "ui/connections/pc_connections_tab.h"
#include "ui/connections/pull_to_refresh_list.h"
#include "ui/shell/pc_home_page.h"
#include "ui/theme/theme_style.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Takes the pictures with the same container and hooks as the behaviour tests. It checks little
// beyond each file being written; judging the pictures is left to the person looking at them.
class ConnectionsScreenshots : public test::ConnectionsFixture {
protected:
    void SetUp() override {
        folder_ = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        // The skip returns before the base SetUp, so no home and no container exist in that case.
        if (folder_.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
        ConnectionsFixture::SetUp();
        QDir().mkpath(folder_);
    }

    void TearDown() override {
        // GoogleTest calls TearDown even after a skip in SetUp. An empty folder_ tells that the
        // base was never set up and has nothing to take down.
        if (!folder_.isEmpty()) ConnectionsFixture::TearDown();
    }

    void save(QWidget& widget, const QString& name) {
        // The condition is never true, so the event loop runs for the full 350 ms. Queued list
        // rebuilds and repaints get done in that time; a grab straight after a change could show
        // the previous state.
        test::processEventsUntil([] { return false; }, 350);
        EXPECT_TRUE(widget.grab().save(folder_ + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
    }

    // The ASSERTs in here leave only this helper, not the test that called it.
    void addPeers(test::FakeTimelines& timelines) {
        Device laptop = peer(QStringLiteral("Office Laptop"), QStringLiteral("d1"));
        laptop.deviceModel = QStringLiteral("Windows");
        Device phone = peer(QStringLiteral("Pixel 8"), QStringLiteral("d2"));
        phone.deviceType = DeviceType::mobile;
        phone.deviceModel = QStringLiteral("Android");
        Device old = peer(QStringLiteral("Old desktop with a very long device name indeed"), QStringLiteral("d3"));
        ASSERT_TRUE(nearby()->registerDevice(laptop).ok());
        ASSERT_TRUE(nearby()->registerDevice(phone).ok());
        ASSERT_TRUE(nearby()->registerDevice(old).ok());
        // The third one is known from before but not seen now.
        NearbyDevicesState state = nearby()->state();
        // Registering puts a device among the online ones, so the third is taken out again by its
        // fingerprint, on a copy of the state that is then published whole.
        state.onlineFPs.remove(old.fingerprint);
        nearby()->setState(state);
        timelines.set(QStringLiteral("d2"), QDateTime::currentDateTime(), QStringLiteral("hello from the phone"));
        timelines.set(QStringLiteral("d3"), QDateTime::currentDateTime().addDays(-2), QStringLiteral("[Received] image"));
    }

    QString folder_;
};

// Each theme goes through one session: signed out, signed in with a device selected, pull armed,
// refreshing, refreshed, menu open. The fakes are declared before the tab that points at them, so
// they outlive it in every round.
TEST_F(ConnectionsScreenshots, HeaderTabAndPane) {
    for (const bool dark : {false, true}) {
        applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        test::FakeUser user;
        test::FakeTimelines timelines;
        Notifier<std::vector<CrossFile>> files;
        // The nearby devices live in the container and outlast a round, so the second theme finds
        // them registered already.
        if (nearby()->state().devices.empty()) addPeers(timelines);
        ConnectionsServices s = services();
        s.user = &user;
        s.timelines = &timelines;
        s.header.pendingFiles = &files;

        PCConnectionsTab desktop(s);
        desktop.resize(960, 640);
        desktop.show();
        save(desktop, QStringLiteral("connections-%1-signed-out").arg(theme));

        CrossFile file;
        file.name = QStringLiteral("report.pdf");
        files.setState({file, file, file});
        user.signIn(QStringLiteral("Ada Lovelace"), 1024);
        // front() needs a filled list; the save above has let the queued rebuild run.
        pcUIState.setCurrentChatDevice(desktop.tab()->lanDevices().front());
        save(desktop, QStringLiteral("connections-%1-signed-in-selected").arg(theme));

        desktop.tab()->list()->pullBy(PullToRefreshList::kArmDistance);
        save(desktop, QStringLiteral("connections-%1-pull-armed").arg(theme));
        desktop.tab()->list()->releasePull();
        save(desktop, QStringLiteral("connections-%1-refreshing").arg(theme));
        // Waits up to 30 seconds for the probes to end. The result is not checked, so the
        // remaining pictures are taken either way.
        test::processEventsUntil([&] { return !desktop.tab()->refreshing(); }, 30000);
        save(desktop, QStringLiteral("connections-%1-refreshed").arg(theme));

        const std::unique_ptr<QMenu> menu = desktop.tab()->header()->buildMenu();
        menu->adjustSize();
        // show() returns at once, where exec() would block in its own loop until the menu closed.
        menu->show();
        save(*menu, QStringLiteral("connections-%1-menu").arg(theme));
        menu->hide();
        user.setState(UserState{});
        // The selection belongs to the fixture and would carry over into the next theme's
        // signed-out picture.
        pcUIState.selectFileHelper();
    }
    // The theme applies to the whole application, so tests running later in this process get the
    // light one back.
    applyTheme(*qApp, getTheme(ColorMode::system, Brightness::light, nullptr));
}

TEST_F(ConnectionsScreenshots, TheShellWithTheConnectionsTab) {
    const bool dark = !qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty();
    applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
    test::FakeTimelines timelines;
    addPeers(timelines);
    LocaleSettings& locales = LocaleSettings::instance();
    TranslationProvider provider(locales);
    const WindowLanguage language(locales);
    // Every locale at the default size, with the header's menu; English and Arabic also selected
    // and in the smallest window.
    for (const AppLocale locale : AppLocaleUtils::locales) {
        locales.setLocale(locale);
        const QString tag = languageTag(locale);
        const bool everySize = locale == AppLocale::en || locale == AppLocale::ar;
        HomeTabNotifier homeTab;
        DesktopShellServices shell;
        // The factory captures timelines by reference, which holds because timelines is declared
        // outside the loop and outlives each home page.
        shell.pages = std::make_shared<ConnectionsHomePages>([this, &timelines] {
            ConnectionsServices s = services();
            s.timelines = &timelines;
            return s;
        });
        // English and Arabic end with a device selected, and pcUIState outlives the loop's round.
        // Without this the following locale would start with that selection.
        pcUIState.selectFileHelper();
        PCHomePage home(homeTab, pcUIState, std::move(shell));
        home.resize(kDefaultWindowSize);
        home.show();
        save(home, QStringLiteral("connections-shell-%1").arg(tag));
        auto* tab = home.findChild<PCConnectionsTab*>();
        ASSERT_NE(tab, nullptr);
        // Built anew for each locale, after setLocale, so its entries are made in the current
        // language.
        const std::unique_ptr<QMenu> menu = tab->tab()->header()->buildMenu();
        menu->adjustSize();
        menu->show();
        save(*menu, QStringLiteral("connections-menu-%1").arg(tag));
        menu->hide();
        if (!everySize) continue;

        home.resize(1100, 700);
        pcUIState.setCurrentChatDevice(tab->tab()->lanDevices().front());
        save(home, QStringLiteral("connections-shell-%1-selected").arg(tag));

        // The smallest window: the list, then the pane alone after a tap.
        home.resize(kMinimumWindowSize);
        pcUIState.selectFileHelper();
        tab->backToList()->click();
        save(home, QStringLiteral("connections-shell-%1-smallest-list").arg(tag));
        pcUIState.setCurrentChatDevice(tab->tab()->lanDevices().front());
        save(home, QStringLiteral("connections-shell-%1-smallest-pane").arg(tag));
    }
    // The locale settings are one object for the whole process, so English is put back for tests
    // that run later.
    locales.setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm

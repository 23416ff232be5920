// The network settings page over a real settings store and a real server on loopback: the
// fields store as typed, the warnings and the restart banner follow the stored values, and the
// server buttons start, stop and restart it.
#include "ui/settings/network_settings_page.h"

#include "settings_fixture.h"
#include "support/qt_print.h"
#include "support/accessibility_check.h"
#include "ui/views/toggle_switch.h"

#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace qm {
namespace {

// Adds typing and server helpers to the settings fixture. The tests work the page's own widgets,
// then compare three things: the stored record, the running server and what the page shows.
class NetworkSettingsPageTest : public test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Must follow the base SetUp(), which creates the container that settings() reaches into.
        storeFreePort();
    }

    // Starts the server on the stored (free) port from the page.
    int startOnFreePort(NetworkSettingsPage& page) {
        // The state is read right after the click, so the page has to start the server before
        // click() returns. On failure the snackbar texts explain why, and the result is 0, which
        // no running server has as its port.
        page.startButton()->click();
        EXPECT_TRUE(server().state().has_value()) << snackbars.join(QStringLiteral("; ")).toStdString();
        return server().state() ? server().state()->port : 0;
    }

    static void press(QLineEdit* field, int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        // sendEvent() delivers directly, so the field has handled the key when this returns, with
        // no event loop run in between.
        QApplication::sendEvent(field, &event);
    }

    // Clears the field and types `text` key by key, as the user would.
    static void typeInto(QLineEdit* field, const QString& text) {
        // Selecting first makes one Backspace clear the whole field in a single edit. An empty
        // `text` then leaves the field empty, as the loop presses nothing.
        field->selectAll();
        press(field, Qt::Key_Backspace);
        for (const QChar c : text) press(field, c.unicode(), QString(c));
    }
};

TEST_F(NetworkSettingsPageTest, TypingAPortStoresEachNumberAndRaisesTheWarningAndTheBanner) {
    NetworkSettingsPage page(services());
    page.show();
    const int running = startOnFreePort(page);
    ASSERT_NE(running, 0);
    EXPECT_FALSE(page.restartBanner()->isVisible());

    QList<int> storedPorts;
    // Watching starts after the server is up, so the list holds just what the typing stores. It is
    // expected to begin with 8: neither registering the watcher nor clearing the field may add an
    // entry.
    settings().watch(&page, [&storedPorts](const SettingsState& s) { storedPorts << s.port; });
    typeInto(page.portField(), QStringLiteral("8080"));
    EXPECT_EQ(storedPorts, (QList<int>{8, 80, 808, 8080}));
    EXPECT_EQ(stored().port, 8080);
    EXPECT_TRUE(page.portWarning()->isVisible());
    EXPECT_TRUE(page.restartBanner()->isVisible());

    typeInto(page.portField(), QStringLiteral("x"));  // not a number: nothing stored
    EXPECT_EQ(stored().port, 8080);
    EXPECT_TRUE(page.restartBanner()->isVisible());

    // The banner compares the stored port with the one the server runs on, so typing the old
    // number back removes it without a restart.
    typeInto(page.portField(), QString::number(running));
    EXPECT_FALSE(page.restartBanner()->isVisible());
}

TEST_F(NetworkSettingsPageTest, StandardValuesShowNoWarning) {
    // SetUp() stored a free port, which is not the standard one, so the standard values are put
    // back before the page reads them.
    ASSERT_TRUE(settings().setPort(NetworkSettingsPage::kStandardPort).ok());
    ASSERT_TRUE(settings().setMulticastGroup(QStringLiteral("224.0.0.167")).ok());
    NetworkSettingsPage page(services());
    page.show();
    EXPECT_EQ(page.portField()->text(), QStringLiteral("53317"));
    EXPECT_FALSE(page.portWarning()->isVisible());
    EXPECT_FALSE(page.multicastWarning()->isVisible());
    EXPECT_FALSE(page.restartBanner()->isVisible());  // the server is stopped

    // An empty group is stored as it stands, unlike an empty port field, which stores nothing.
    typeInto(page.multicastField(), QString());
    EXPECT_EQ(stored().multicastGroup, QString());
    EXPECT_TRUE(page.multicastWarning()->isVisible());
}

TEST_F(NetworkSettingsPageTest, HttpsOffShowsTheNoticeOnceAndRaisesTheBannerWhileRunning) {
    NetworkSettingsPage page(services());
    page.show();
    ASSERT_NE(startOnFreePort(page), 0);
    const bool https = settings().state().https;
    page.httpsSwitch()->click();
    EXPECT_EQ(stored().https, !https);
    EXPECT_EQ(page.httpsSwitch()->isChecked(), !https);
    EXPECT_TRUE(page.restartBanner()->isVisible());
    // Back to the value the server was started with, so the banner goes although the server was
    // never restarted.
    page.httpsSwitch()->click();
    EXPECT_EQ(stored().https, https);
    EXPECT_FALSE(page.restartBanner()->isVisible());
    EXPECT_EQ(encryptionNotices, 1);  // only the change from on to off
}

TEST_F(NetworkSettingsPageTest, ServerButtonsFollowTheServer) {
    NetworkSettingsPage page(services());
    page.show();
    EXPECT_EQ(page.statusLine()->text(), QStringLiteral("Offline"));
    EXPECT_TRUE(page.startButton()->isVisible());
    EXPECT_FALSE(page.stopButton()->isVisible());
    startOnFreePort(page);
    EXPECT_EQ(page.statusLine()->text(), QStringLiteral("Online"));
    EXPECT_FALSE(page.startButton()->isVisible());
    EXPECT_TRUE(page.restartButton()->isVisible());
    page.stopButton()->click();
    // state() holds a value only while the server runs.
    EXPECT_FALSE(server().state().has_value());
    EXPECT_TRUE(page.startButton()->isVisible());
}

TEST_F(NetworkSettingsPageTest, RestartOutsideThePortRangeStoresThePortTheServerTook) {
    NetworkSettingsPage page(services());
    page.show();
    startOnFreePort(page);
    // The store accepts 70000 although ports end at 65535. The restart has to replace it: the
    // server takes the standard port, and both the field and the stored record follow, from 70000
    // to 53317.
    ASSERT_TRUE(settings().setPort(70000).ok());
    page.restartButton()->click();
    // Another program on this machine may hold the standard port. That says nothing about the
    // page, so the test is skipped and not failed.
    if (!server().state()) GTEST_SKIP() << "the standard port is taken here: " << snackbars.join(u';').toStdString();
    EXPECT_EQ(server().state()->port, NetworkSettingsPage::kStandardPort);
    EXPECT_EQ(page.portField()->text(), QStringLiteral("53317"));
    EXPECT_EQ(stored().port, NetworkSettingsPage::kStandardPort);
}

TEST_F(NetworkSettingsPageTest, EveryControlHasASpokenName) {
    NetworkSettingsPage page(services());
    page.resize(400, 500);
    page.show();
    EXPECT_EQ(test::badlyNamedControls(&page), QStringList());
}

}  // namespace
}  // namespace qm

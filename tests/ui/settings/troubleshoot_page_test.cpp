// The troubleshooting page: what each fix button does on each platform, and the firewall texts
// and commands that follow the stored port.
#include "ui/settings/troubleshoot_page.h"

#include "settings_fixture.h"
#include "support/qt_print.h"
#include "support/accessibility_check.h"

#include <QAbstractButton>
#include <QLabel>

namespace qm {
namespace {

// Each test opens a TroubleshootPage whose outside effects are replaced by lambdas that append one
// tagged line to a list in the fixture, so a button press is checked by reading that list. The
// platform is handed in as a plain value, which lets one run cover several platforms whatever the
// host is. The port is stored in the fixture's settings before the page is built, and the expected
// commands come from firewallRuleCommands for the same port. Pages are locals of the test bodies,
// because the lambdas capture the fixture.
class TroubleshootPageTest : public test::SettingsFixture {
protected:
    TroubleshootServices troubleshoot(Platform platform) {
        TroubleshootServices s;
        s.settings = &settings();
        s.platform = platform;
        s.requestStoragePermission = [this] { calls << QStringLiteral("permission"); };
        s.runCommands = [this](bool admin, const QStringList& commands) {
            // One entry per call: the two rules for a port must arrive together in a single
            // elevated call, since two calls would leave two entries and fail the comparison.
            calls << (admin ? QStringLiteral("admin: ") : QStringLiteral("shell: ")) + commands.join(QStringLiteral(" | "));
        };
        s.showNotAvailable = [this](QWidget*, const std::vector<TargetPlatform>& platforms) {
            QStringList names;
            for (const TargetPlatform p : platforms) names << targetPlatformName(p);
            calls << QStringLiteral("unavailable: ") + names.join(u',');
        };
        return s;
    }

    QStringList calls;
};

TEST_F(TroubleshootPageTest, FixButtonsPerPlatform) {
    ASSERT_TRUE(settings().setPort(53317).ok());
    // Joined with the same separator as the recording lambda uses, so the Windows row can be
    // compared as one string.
    const QString rules = firewallRuleCommands(53317).join(QStringLiteral(" | "));
    struct Case {
        Platform platform;
        QStringList calls;  // after pressing Request Permission, Auto Fix and Open Firewall
        bool showsCommands;
    };
    // Android shares the permission step with Windows and the missing firewall steps with Linux
    // and macOS. Opening the firewall is expected without elevation, hence "shell:" and not
    // "admin:".
    const std::vector<Case> cases{
        {Platform::Linux,
         {QStringLiteral("unavailable: Android,iOS,Windows"), QStringLiteral("unavailable: Windows"), QStringLiteral("unavailable: Windows")},
         false},
        {Platform::MacOs,
         {QStringLiteral("unavailable: Android,iOS,Windows"), QStringLiteral("unavailable: Windows"), QStringLiteral("unavailable: Windows")},
         false},
        {Platform::Windows, {QStringLiteral("permission"), QStringLiteral("admin: ") + rules, QStringLiteral("shell: wf")}, true},
        {Platform::Android,
         {QStringLiteral("permission"), QStringLiteral("unavailable: Windows"), QStringLiteral("unavailable: Windows")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        // The list belongs to the fixture and outlives a round; without this the second platform
        // would be compared with six entries instead of three.
        calls.clear();
        TroubleshootPage page(troubleshoot(c.platform));
        const QList<QAbstractButton*> buttons = page.fixButtons();
        // Fatal, because the lines below index the list up to 2.
        ASSERT_EQ(buttons.size(), 3);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("Request Permission"));
        EXPECT_EQ(buttons[1]->text(), QStringLiteral("Auto Fix"));
        EXPECT_EQ(buttons[2]->text(), QStringLiteral("Open Firewall"));
        for (QAbstractButton* button : buttons) button->click();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(page.commandToggles().size(), c.showsCommands ? 1 : 0);
    }
}

TEST_F(TroubleshootPageTest, FirewallTextAndCommandsFollowThePort) {
    ASSERT_TRUE(settings().setPort(53317).ok());
    // Pins the literal text once, so the later comparisons, which call firewallRuleCommands for
    // their expected value, cannot agree on a wrong command.
    EXPECT_EQ(firewallRuleCommands(53317),
              (QStringList{QStringLiteral("netsh advfirewall firewall add rule name=\"kvo\" dir=in action=allow protocol=TCP localport=53317"),
                           QStringLiteral("netsh advfirewall firewall add rule name=\"kvo\" dir=in action=allow protocol=UDP localport=53317")}));
    TroubleshootPage page(troubleshoot(Platform::Windows));
    page.show();
    const auto solutionNames = [&page](const QString& port) {
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            // Hidden labels do not count. The closing full stop keeps a port from matching the
            // start of a longer one, as 808 would in 8080.
            if (label->isVisibleTo(&page) && label->text().contains(QStringLiteral("Firewall blocking port ") + port + u'.')) return true;
        }
        return false;
    };
    EXPECT_TRUE(solutionNames(QStringLiteral("53317")));
    EXPECT_EQ(page.shownCommands(), QStringList());
    page.commandToggles().first()->click();
    EXPECT_EQ(page.shownCommands(), firewallRuleCommands(53317));

    // The page stays open here: its text has to follow the settings without being rebuilt by the
    // test.
    ASSERT_TRUE(settings().setPort(8080).ok());
    EXPECT_TRUE(solutionNames(QStringLiteral("8080")));
    // One click shows the new commands and the next hides them, so the port change must have
    // closed the list that was open for 53317.
    page.commandToggles().first()->click();
    EXPECT_EQ(page.shownCommands(), firewallRuleCommands(8080));
    page.commandToggles().first()->click();
    EXPECT_EQ(page.shownCommands(), QStringList());
    calls.clear();
    page.fixButtons()[1]->click();
    EXPECT_EQ(calls, QStringList{QStringLiteral("admin: ") + firewallRuleCommands(8080).join(QStringLiteral(" | "))});
}

TEST_F(TroubleshootPageTest, EveryControlHasASpokenName) {
    // These two cover both layouts: the page has no command toggle on Linux and one on Windows.
    for (const Platform platform : {Platform::Linux, Platform::Windows}) {
        TroubleshootPage page(troubleshoot(platform));
        page.resize(400, 500);
        page.show();
        EXPECT_EQ(test::badlyNamedControls(&page), QStringList());
    }
}

}  // namespace
}  // namespace qm

// The device information and device name pages over a real container: the record and the
// announcements carry the new name and the new TLS fingerprint once they change, and a rename
// restarts the server first.
#include "ui/settings/device_pages.h"

#include "core/lan/multicast_service.h"
#include "core/lan/security_notifier.h"
#include "settings_fixture.h"
#include "support/qt_print.h"
#include "support/event_loop.h"
#include "ui/settings/entry_row.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QKeyEvent>

#include <QCoreApplication>

namespace qm {
namespace {

// Runs the device information and name pages against the container's real settings, server and
// device record, while navigation, toasts and the scan are only recorded. A rename starts in
// ChangeNamePage, and the tests follow it to the stored settings, the running server, the record
// and the announcements. The callbacks share the list calls, so it shows their order as well.
// Tests that rename for real start the server first.
class DevicePagesTest : public test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        storeFreePort();
        // Fixed addresses make the address row independent of the machine the test runs on.
        NetworkState addresses;
        addresses.localIps = {QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.2")};
        network_.setState(addresses);
    }

    // Returns a reference to the container's own notifier, so each call sees the current record
    // and not a copy of it.
    DerivedNotifier<Device>& self() { return *container_->deviceFullInfo().value(); }
    const MulticastService& announcements() { return *container_->multicast().value(); }

    DeviceScreenServices services() {
        DeviceScreenServices s;
        s.settings = &settings();
        s.network = &network_;
        s.self = &self();
        s.server = &server();
        s.startSmartScan = [this] { calls << QStringLiteral("scan"); };
        s.push = [this](QWidget* page, const QString& title) {
            calls << QStringLiteral("push ") + title;
            pages.emplace_back(page);
        };
        s.popToRoot = [this] { calls << QStringLiteral("root"); };
        s.toast = [this](const QString& text) { calls << QStringLiteral("toast ") + text; };
        return s;
    }

    // Used by the page in place of a network state from the container, so a test can change the
    // addresses while the page is open.
    Notifier<NetworkState> network_;
    QStringList calls;
    std::vector<std::unique_ptr<QWidget>> pages;
};

TEST_F(DevicePagesTest, ShowsNameAddressesModelAndId) {
    DeviceInfoPage page(services());
    const QList<EntryRow*> entries = page.entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->subtitleLabel()->text(), self().state().alias);
    // One address per line, in the order of the list.
    EXPECT_EQ(entries[1]->subtitleLabel()->text(), QStringLiteral("192.168.1.5\n10.0.0.2"));
    EXPECT_EQ(entries[2]->subtitleLabel()->text(), QStringLiteral("Linux"));
    EXPECT_EQ(entries[3]->subtitleLabel()->text(), QStringLiteral("sp_self"));
    // Starts at 1 because entry 0, the name, is the row that can be clicked.
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(entries[i]->clickable());

    // A default state has no addresses. The page is already open, so this shows that it follows
    // the notifier and leaves the row empty.
    network_.setState(NetworkState{});
    EXPECT_EQ(page.entries()[1]->subtitleLabel()->text(), QString());
    page.entries()[0]->click();
    EXPECT_EQ(calls, QStringList{QStringLiteral("push Modify Alias")});
}

TEST_F(DevicePagesTest, RenameRestartsTheServerStoresTheTrimmedNameAndReachesTheRecordAndTheAnnouncements) {
    ASSERT_TRUE(server().startServerFromSettings().ok());
    // Built before the rename, so the check of its first row shows that an open page takes over
    // the new name.
    DeviceInfoPage info(services());
    ChangeNamePage page(services(), settings().state().alias);
    page.field()->setText(QStringLiteral("  Study PC  "));
    page.saveButton()->click();
    // The order matters: back to the root first, then the message, then the scan. No events are
    // handled in between, so all three happen within the click.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("root"), QStringLiteral("toast Saved successfully!"), QStringLiteral("scan")}));
    // The field held "  Study PC  "; the spaces at both ends are gone before the name is stored.
    EXPECT_EQ(stored().alias, QStringLiteral("Study PC"));
    ASSERT_TRUE(server().state().has_value());
    EXPECT_EQ(server().state()->alias, QStringLiteral("Study PC"));
    EXPECT_EQ(self().state().alias, QStringLiteral("Study PC"));
    EXPECT_EQ(info.entries()[0]->subtitleLabel()->text(), QStringLiteral("Study PC"));
    EXPECT_EQ(announcements().getMulticastDto(true).alias, QStringLiteral("Study PC"));
    EXPECT_EQ(announcements().getRegisterDto().alias, QStringLiteral("Study PC"));
}

TEST_F(DevicePagesTest, EnterInTheNameFieldSavesLikeTheButton) {
    ASSERT_TRUE(server().startServerFromSettings().ok());
    ChangeNamePage page(services(), settings().state().alias);
    page.show();
    page.field()->setText(QStringLiteral("Desk"));
    // Qt has separate codes for the main Return key and the Enter key of the number pad, and both
    // must save.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        calls.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(page.field(), &press);
        // value(0) gives an empty string when nothing was recorded, so a key without effect fails
        // the check instead of reading past the end. By the second round the name is already
        // stored, so just the first entry is compared.
        EXPECT_EQ(calls.value(0), QStringLiteral("root")) << key;
    }
    EXPECT_EQ(stored().alias, QStringLiteral("Desk"));
}

TEST_F(DevicePagesTest, SavingTheSameNameOnlyReturnsToTheRoot) {
    const QString alias = settings().state().alias;
    ChangeNamePage page(services(), alias);
    // The name is trimmed before it is compared, so spaces alone do not count as a change: no
    // message and no scan follow.
    page.field()->setText(QStringLiteral(" ") + alias + QStringLiteral(" "));
    page.saveButton()->click();
    EXPECT_EQ(calls, QStringList{QStringLiteral("root")});
    // The server was not started in this test, and saving an unchanged name must not start it.
    EXPECT_FALSE(server().state().has_value());
}

TEST_F(DevicePagesTest, ANewTlsIdentityReachesTheRecordAndTheAnnouncements) {
    SecurityNotifier& security = *container_->security().value();
    const QString before = self().state().fingerprint;
    EXPECT_EQ(before, security.state().certificateHash);
    bool done = false;
    security.reset([&done](Status outcome) {
        EXPECT_TRUE(outcome.ok());
        done = true;
    });
    // The new identity arrives through the event loop. The comparisons below mean nothing before
    // that, so the test stops if it takes longer than 30 seconds.
    ASSERT_TRUE(test::processEventsUntil([&done] { return done; }, 30000));
    EXPECT_NE(self().state().fingerprint, before);
    EXPECT_EQ(self().state().fingerprint, security.state().certificateHash);
    // Both kinds of announcement must carry the new fingerprint, or other devices would be told of
    // a certificate no longer in use.
    EXPECT_EQ(announcements().getMulticastDto(true).fingerprint, security.state().certificateHash);
    EXPECT_EQ(announcements().getRegisterDto().fingerprint, security.state().certificateHash);
}

}  // namespace
}  // namespace qm

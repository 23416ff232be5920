// The debug screens over the real logs and TLS identity of a container.
#include "ui/settings/debug_pages.h"

#include "core/lan/security_notifier.h"
#include "settings_fixture.h"
#include "support/qt_print.h"
#include "support/event_loop.h"
#include "ui/views/copyable_text.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace qm {
namespace {

class DebugPagesTest : public test::SettingsFixture {
protected:
    DebugScreenServices services() {
        DebugScreenServices s;
        s.discoveryLogs = &container_->discoveryLogs();
        s.httpLogs = &container_->httpLogs();
        s.security = container_->security().value();
        s.announce = [this] { container_->discoveryLogs().addLog(QStringLiteral("announced")); };
        s.identityReplaced = [this] { ++replaced; };
        s.logFiles = [this] { return logFiles; };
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
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0], QStringLiteral("false"));
    EXPECT_EQ(values[1], QStringLiteral("-"));
    EXPECT_EQ(values[2], QString::fromLatin1(qVersion()));
    for (int i = 0; i < 4; ++i) page.findChild<QPushButton*>(QStringLiteral("more%1").arg(i))->click();
    EXPECT_EQ(pushed, (QStringList{QStringLiteral("Security Debug"), QStringLiteral("Discovery Debug"), QStringLiteral("HTTP Logs"),
                                   QStringLiteral("App Logs")}));
}

TEST_F(DebugPagesTest, LogScreenFollowsTheLogAndClearEmptiesIt) {
    container_->discoveryLogs().addLog(QStringLiteral("first"));
    LanLogPage page(container_->discoveryLogs(), services().announce);
    EXPECT_EQ(page.lines(), QStringList{QStringLiteral("first")});
    page.findChildren<QPushButton*>().first()->click();  // Announce
    EXPECT_EQ(page.lines(), (QStringList{QStringLiteral("first"), QStringLiteral("announced")}));
    page.findChildren<QPushButton*>().last()->click();  // Clear
    EXPECT_EQ(page.lines(), QStringList());
    EXPECT_TRUE(container_->discoveryLogs().state().isEmpty());
}

TEST_F(DebugPagesTest, ResetShowsANewFingerprint) {
    SecurityDebugPage page(services());
    const QString before = page.shownFingerprint();
    EXPECT_EQ(before, container_->security().value()->state().certificateHash);
    page.reset();
    ASSERT_TRUE(test::processEventsUntil([&] { return replaced == 1; }, 30000));
    EXPECT_NE(page.shownFingerprint(), before);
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
    EXPECT_EQ(tiles[0]->findChild<QLabel*>()->text(), QStringLiteral("2026-01-02(2 KB)"));
    tiles[0]->findChild<QPushButton*>()->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/logs|kvo-app-2026-1-2.log")});

    logFiles = Error{QStringLiteral("folder gone")};
    AppLogsPage failed(services());
    EXPECT_NE(failed.findChild<QLabel*>()->text().indexOf(QStringLiteral("Log load exception: folder gone")), -1);
}

}  // namespace
}  // namespace qm

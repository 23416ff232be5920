/*
 * Checks the in-memory discovery and HTTP logs and the random device alias. Lines added to a log
 * are masked, kept in its state and passed on to a named logger, so the tests look at both ends.
 * The alias tests draw names and look the two words up in the word lists of the language used.
 */
#include "core/lan/lan_logs.h"
#include "core/lan/random_alias.h"

#include "core/i18n/locale_settings.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(LanLogs, KeepTheNewest200LinesAndClear) {
    DiscoveryLogsNotifier logs;
    for (int i = 1; i <= 201; ++i) logs.addLog(QStringLiteral("line %1").arg(i));
    ASSERT_EQ(logs.state().size(), 200);
    EXPECT_EQ(logs.state().first().log, QStringLiteral("line 2"));
    EXPECT_EQ(logs.state().last().log, QStringLiteral("line 201"));

    logs.clear();
    // A line break doesn't split the text: it stays one entry.
    logs.addLog(QStringLiteral("[DISCOVER/UDP] first\nsecond"));
    ASSERT_EQ(logs.state().size(), 1);
    EXPECT_EQ(logs.state().first().log, QStringLiteral("[DISCOVER/UDP] first\nsecond"));
    EXPECT_TRUE(logs.state().first().toString().startsWith(QStringLiteral("LogEntry(timestamp: ")));

    // The lines of one request come in together: in order, masked, under one timestamp.
    logs.addLogs({QStringLiteral("*** Request ***"), QStringLiteral("uri: http://10.0.0.2:1/x?token=T")});
    ASSERT_EQ(logs.state().size(), 3);
    EXPECT_EQ(logs.state()[1].log, QStringLiteral("*** Request ***"));
    EXPECT_EQ(logs.state()[2].log, QStringLiteral("uri: http://10.0.0.2:1/x?token=***"));
    EXPECT_EQ(logs.state()[1].timestamp, logs.state()[2].timestamp);
}

TEST(LanLogs, LinesGoToTheirLoggerWithSecretsMasked) {
    std::vector<LogRecord> records;
    // The listener is shared by the whole program and refers to the local vector, so it is removed
    // before the checks, where a failing ASSERT could leave the test early.
    Logger::setRootListener([&](const LogRecord& r) { records.push_back(r); });
    DiscoveryLogsNotifier discovery;
    HttpLogsNotifier http;
    discovery.addLog(QStringLiteral("[RESPONSE/UDP] send is-connect http://10.0.0.2:1/x?sessionId=S&token=T \n error = e"));
    http.addLog(QStringLiteral("uri: http://10.0.0.2:1/api/parcelnet/v2/upload?sessionId=S&fileId=F&token=T"));
    Logger::setRootListener({});

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].loggerName, QStringLiteral("Discovery"));
    EXPECT_EQ(records[0].level, LogLevel::Info);
    // Masking covers the values of sessionId and token and stops at the blank, so the error text
    // after the URL survives. In the upload line below, fileId stays readable.
    EXPECT_EQ(records[0].message, QStringLiteral("[RESPONSE/UDP] send is-connect http://10.0.0.2:1/x?sessionId=***&token=*** \n error = e"));
    EXPECT_EQ(records[1].loggerName, QStringLiteral("HTTP"));
    EXPECT_EQ(http.state().first().log,
              QStringLiteral("uri: http://10.0.0.2:1/api/parcelnet/v2/upload?sessionId=***&fileId=F&token=***"));
}

TEST(RandomAlias, AnAdjectiveABlankAndAFruitOfTheLocale) {
    const auto& english = LocaleSettings::instance().translations(AppLocale::en).aliasGenerator;
    const QStringList adjectives = english.adjectives();
    const QStringList fruits = english.fruits();
    // The choice is random, so many draws are checked against the lists instead of one against a
    // fixed name.
    for (int i = 0; i < 50; ++i) {
        const QStringList words = generateRandomAlias(english).split(u' ');
        ASSERT_EQ(words.size(), 2);
        EXPECT_TRUE(adjectives.contains(words[0])) << words[0].toStdString();
        EXPECT_TRUE(fruits.contains(words[1])) << words[1].toStdString();
    }
    const auto& japanese = LocaleSettings::instance().translations(AppLocale::jaJp).aliasGenerator;
    const QString alias = generateRandomAlias(japanese);
    // Cut at the first blank rather than split, so a fruit may contain blanks itself. The position
    // must be above 0, or there would be no adjective before it.
    const qsizetype blank = alias.indexOf(u' ');
    ASSERT_GT(blank, 0);
    EXPECT_TRUE(japanese.adjectives().contains(alias.left(blank)));
    EXPECT_TRUE(japanese.fruits().contains(alias.mid(blank + 1)));
    EXPECT_FALSE(generateRandomAlias().isEmpty());
}

}  // namespace
}  // namespace qm

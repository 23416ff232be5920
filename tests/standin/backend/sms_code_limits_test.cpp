// Guessing an SMS code: each code takes a few wrong tries, each number a few codes, and each
// address a small number of requests to the code routes.
#include "standin_fixture.h"

#include "standin/request_window.h"

#include <functional>

namespace qm::test {
namespace {

using SmsCodeLimits = StandinTest;

QString wrongCodeFor(const QString& code, int n) {
    QString wrong;
    do {
        wrong = QStringLiteral("%1").arg((code.toInt() + 1 + n) % 1000000, 6, 10, QLatin1Char('0'));
    } while (wrong == code);
    return wrong;
}

TEST_F(SmsCodeLimits, ACodeOutlastsFourWrongTriesAndIsVoidAfterTheFifth) {
    signUp(QStringLiteral("13800000060"));
    const struct Route {
        const char* what;
        QString mobile;
        SmsSceneEnum scene;
        std::function<Future<Resp>(const QString& mobile, const QString& code)> use;
    } routes[] = {
        {"registration", QStringLiteral("13800000061"), SmsSceneEnum::login,
         [this](const QString& mobile, const QString& code) { return accountApi_->registerAccount(mobile, code, QStringLiteral("secret-2")); }},
        {"password reset", QStringLiteral("13800000060"), SmsSceneEnum::resetPassword,
         [this](const QString& mobile, const QString& code) { return api_->resetPassword(mobile, code, QStringLiteral("secret-3")); }},
    };
    const struct Case {
        const char* what;
        int wrongTries;
        bool rightCodeWorks;
        const char* lastWrongSays;
    } cases[] = {
        {"four wrong tries spend nothing", 4, true, "the SMS code is wrong or expired"},
        {"the fifth makes the code void", 5, false, "after 5 wrong tries it no longer works"},
    };
    for (const Route& route : routes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(route.what) + ": " + c.what);
            token_.reset();
            ASSERT_TRUE(await(api_->sendSmsCode(route.mobile, route.scene)).isSuccess());
            const QString code = smsCode(route.mobile, route.scene);
            ASSERT_EQ(code.size(), 6);
            Resp wrong;
            for (int n = 0; n < c.wrongTries; ++n) wrong = await(route.use(route.mobile, wrongCodeFor(code, n)));
            EXPECT_EQ(wrong.code, 1002);
            EXPECT_TRUE(wrong.msg.contains(QString::fromLatin1(c.lastWrongSays))) << wrong.msg.toStdString();
            EXPECT_EQ(smsCode(route.mobile, route.scene).isEmpty(), !c.rightCodeWorks);
            const Resp right = await(route.use(route.mobile, code));
            EXPECT_EQ(right.isSuccess(), c.rightCodeWorks) << right.msg.toStdString();
            if (!c.rightCodeWorks) {
                EXPECT_EQ(right.code, 1002);
            }
        }
    }
}

TEST_F(SmsCodeLimits, ANumberIsSentFiveCodesInAWindowAndOtherNumbersAreNotHeldUp) {
    const QString victim = QStringLiteral("13800000062");
    for (int n = 0; n < 5; ++n) ASSERT_TRUE(await(api_->sendSmsCode(victim, SmsSceneEnum::login)).isSuccess()) << n;
    const Resp refused = await(api_->sendSmsCode(victim, SmsSceneEnum::login));
    EXPECT_EQ(refused.code, 429);
    EXPECT_TRUE(refused.msg.startsWith(QStringLiteral("too many codes were sent to this number; try again in 15 minutes")))
        << refused.msg.toStdString();
    EXPECT_EQ(await(api_->sendSmsCode(victim, SmsSceneEnum::resetPassword)).code, 429) << "the budget is the number's, whatever the purpose";
    EXPECT_TRUE(await(api_->sendSmsCode(QStringLiteral("13800000063"), SmsSceneEnum::login)).isSuccess());
}

TEST_F(SmsCodeLimits, AnAddressHasThirtyRequestsOfTheCodeRoutesInAWindow) {
    // Each request its own number, so only the address's budget can stop them; every code route counts.
    for (int n = 0; n < 10; ++n) {
        const QString mobile = QStringLiteral("1380000%1").arg(1000 + n);
        ASSERT_TRUE(await(api_->sendSmsCode(mobile, SmsSceneEnum::login)).isSuccess()) << n;
        EXPECT_EQ(await(accountApi_->registerAccount(mobile, QStringLiteral("000000"), QStringLiteral("secret-2"))).code, 1002);
        EXPECT_EQ(await(api_->resetPassword(mobile, QStringLiteral("000000"), QStringLiteral("secret-2"))).code, 1002);
    }
    for (const auto& [what, answer] : {
             std::pair{"a code", await(api_->sendSmsCode(QStringLiteral("13800002000"), SmsSceneEnum::login))},
             std::pair{"a registration", await(accountApi_->registerAccount(QStringLiteral("13800002000"), QStringLiteral("000000"),
                                                                     QStringLiteral("secret-2")))},
             std::pair{"a reset", await(api_->resetPassword(QStringLiteral("13800002000"), QStringLiteral("000000"),
                                                            QStringLiteral("secret-2")))},
         }) {
        SCOPED_TRACE(what);
        EXPECT_EQ(answer.code, 429);
        EXPECT_TRUE(answer.msg.startsWith(QStringLiteral("too many verification requests from this address; try again in")))
            << answer.msg.toStdString();
    }
}

TEST(RequestWindow, AdmitsItsCountPerKeyAndAgainAsTheOldestLeaves) {
    standin::RequestWindow window(3, 100);
    const struct Step {
        const char* key;
        qint64 at;
        bool admitted;
        qint64 waitAfter;  // until the key is admitted again
    } steps[] = {
        {"a", 0, true, 0},    {"a", 10, true, 0},  {"a", 20, true, 80}, {"a", 50, false, 50},
        {"b", 50, true, 0},   {"a", 99, false, 1}, {"a", 100, true, 10}, {"a", 105, false, 5},
        {"a", 500, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.key) + " at " + std::to_string(s.at));
        EXPECT_EQ(window.admit(QString::fromLatin1(s.key), s.at), s.admitted);
        EXPECT_EQ(window.waitFor(QString::fromLatin1(s.key), s.at), s.waitAfter);
    }
}

}  // namespace
}  // namespace qm::test

/*
 * Runs the account calls against a scripted backend and checks both the answers returned and the
 * side effects of signing in. The services given to AccountApi are fakes that note their names in
 * calls_, so a test can check what ran and in which order. The saved token goes into token_, from
 * which the backend client takes the bearer header of later requests. The last test swaps the
 * client for one with short bounds and points it at backends that misbehave.
 */
#include "core/account/account_api.h"
#include "core/backend/scripted_backend_fixture.h"
#include "core/net/dio_collection.h"
#include "support/hostile_http_server.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace qm {
namespace {

class AccountApiTest : public test::ScriptedBackendTest {
protected:
    void SetUp() override {
        ScriptedBackendTest::SetUp();
        accountApi_ = std::make_unique<AccountApi>(*api_, signInServices());
    }

    // The lambdas hold a pointer to the fixture and return results that are ready already, so the
    // only real waiting in a sign-in is for the backend's answers.
    AccountApiServices signInServices() {
        AccountApiServices s;
        s.saveToken = [this](const Token& token) {
            calls_.push_back(QStringLiteral("saveToken"));
            token_ = token;
            return ready(Status());
        };
        s.removeToken = [this] {
            calls_.push_back(QStringLiteral("removeToken"));
            token_.reset();
            return ready(Status());
        };
        s.setLogined = [this](const Account& account) {
            calls_.push_back(QStringLiteral("setLogined ") + account.mobile);
            // The outcome of this step is taken from logined_, so a test can make it succeed,
            // decline or fail without another set of services.
            return ready(logined_);
        };
        // Returns nothing, so the sign-in cannot wait for it or learn of a failure, unlike the
        // other services here.
        s.fetchUserConfig = [this] { calls_.push_back(QStringLiteral("fetchUserConfig")); };
        s.fetchUserDevices = [this] {
            calls_.push_back(QStringLiteral("fetchUserDevices"));
            return ready(Status());
        };
        return s;
    }

    std::unique_ptr<AccountApi> accountApi_;
    Result<bool> logined_ = true;
};

TEST_F(AccountApiTest, SignInStoresTheTokenAndFetchesTheAccount) {
    answer(QStringLiteral("/app-api/member/auth/login"), 0, tokenJson());
    answer(QStringLiteral("/app-api/member/user/get"), 0, accountJson());
    const Resp resp = await(accountApi_->login(QStringLiteral("13800000000"), QStringLiteral("pw")));
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(resp.data, tokenJson());
    // The token is saved first because the account fetch needs it in its header; the number passed
    // to setLogined comes from the fetched account.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("saveToken"), QStringLiteral("setLogined 13800000000"),
                                   QStringLiteral("fetchUserConfig"), QStringLiteral("fetchUserDevices")}));
    // The account fetch went out with the stored token; the sign-in without.
    const auto& requests = server_->requests();
    EXPECT_FALSE(requests.at(0).headers.contains("authorization"));
    EXPECT_EQ(requests.at(1).headers.value("authorization"), "Bearer at-9");
    EXPECT_TRUE(token_.has_value());
}

TEST_F(AccountApiTest, ASignInThatDoesNotGoThroughRemovesTheStoredToken) {
    answer(QStringLiteral("/app-api/member/auth/login"), 0, tokenJson());
    answer(QStringLiteral("/app-api/member/user/get"), 0, accountJson());

    // By the time setLogined declines, the token is already saved, so the sign-in has to take it
    // back.
    logined_ = false;
    Resp resp = await(accountApi_->login(QStringLiteral("13800000000"), QStringLiteral("pw")));
    // Where setLogined answers false, the data is still the token answer; where it returns an
    // error, below, the data is an empty text and the message is the error's own.
    EXPECT_EQ(resp, (Resp{-1, QStringLiteral("Could not get the account information"), tokenJson()}));
    EXPECT_FALSE(token_.has_value());
    EXPECT_TRUE(calls_.contains(QStringLiteral("removeToken")));

    logined_ = Error{QStringLiteral("device registration refused")};
    resp = await(accountApi_->login(QStringLiteral("13800000000"), QStringLiteral("pw")));
    EXPECT_EQ(resp, (Resp{-1, QStringLiteral("device registration refused"), ""}));
    EXPECT_FALSE(token_.has_value());

    // A refused sign-in stores nothing; a token the backend's answer lacks is a failure.
    calls_.clear();
    answer(QStringLiteral("/app-api/member/auth/login"), 1002, nullptr, "wrong password");
    EXPECT_EQ(await(accountApi_->login(QStringLiteral("1"), QStringLiteral("x"))), (Resp{1002, QStringLiteral("wrong password"), nullptr}));
    // The code says success but there is no access token in the data. This must be noticed before
    // saveToken runs, which the empty calls_ confirms.
    answer(QStringLiteral("/app-api/member/auth/login"), 0, OrderedJson{{"userId", 9}});
    EXPECT_EQ(await(accountApi_->login(QStringLiteral("1"), QStringLiteral("x"))).code, -1);
    EXPECT_TRUE(calls_.isEmpty()) << calls_.join(u'\n').toStdString();
}

TEST_F(AccountApiTest, RegistrationSignsInWithTheSmsCode) {
    answer(QStringLiteral("/app-api/member/auth/sms-login"), 0, tokenJson());
    answer(QStringLiteral("/app-api/member/user/get"), 0, accountJson());
    const Resp resp = await(accountApi_->registerAccount(QStringLiteral("138"), QStringLiteral("5678"), QStringLiteral("pw")));
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(server_->requests().at(0).headers.value("terminal"), "3");
    EXPECT_EQ(calls_.first(), QStringLiteral("saveToken"));

    // A failure at the HTTP level gives code -1 with an empty array as data, where the failed
    // sign-in step in the test above gave an empty text.
    answers_[QStringLiteral("/app-api/member/auth/sms-login")] = Server::Response{502, "text/plain", ""};
    const Resp failed = await(accountApi_->registerAccount(QStringLiteral("138"), QStringLiteral("5678"), QStringLiteral("pw")));
    EXPECT_EQ(failed.code, -1);
    EXPECT_EQ(failed.data, OrderedJson::array());
}

TEST_F(AccountApiTest, AccountFetchLetsFailuresThrough) {
    // Three outcomes are kept apart: code 401 in the answer is a success without an account, an
    // HTTP 500 is an error, and an account with keys missing is an error too.
    answer(QStringLiteral("/app-api/member/user/get"), 401);
    EXPECT_FALSE(await(accountApi_->getLoginUserInfo()).value().has_value());
    answers_[QStringLiteral("/app-api/member/user/get")] = Server::Response{500, "text/plain", ""};
    EXPECT_FALSE(await(accountApi_->getLoginUserInfo()).ok());
    answer(QStringLiteral("/app-api/member/user/get"), 0, OrderedJson{{"nickname", "n"}});
    EXPECT_FALSE(await(accountApi_->getLoginUserInfo()).ok());
    // Fetching the account by itself leaves the stored token alone, even after a 401.
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(AccountApiTest, UserConfigRoutes) {
    AccountApi& a = *accountApi_;
    // Values that are not set go out as null and are not left out. The storage key is called
    // accessConfigId in this request, while the record's own text calls it storageAccessConfigId.
    expectEnvelopeOperations({
        {"user config", [&a] { return a.setUserConfig(true); }, "POST /app-api/kvo/user-config/update",
         R"({"accessConfigId":null,"enableAutoDownload":true,"maxWifiAutoDownloadSize":null,"maxOtherNetAutoDownloadSize":null})"},
    });
    answer(QStringLiteral("/app-api/kvo/user-config/get"), 0, OrderedJson{{"enableAutoDownload", true}});
    // The answer holds one key, and the rest of the record takes its defaults.
    EXPECT_EQ(await(accountApi_->getUserConfig()).value, (UserConfig{std::nullopt, true}));
}

TEST_F(AccountApiTest, UpdateDataIsAPlainValue) {
    const QString update = QStringLiteral("/app-api/kvo/api/get-app-update-data");
    const OrderedJson newer{{"id", 1},           {"versionName", "1.1"}, {"versionCode", 78},      {"description", "d"},
                            {"dlUrlAndroid", ""}, {"dlUrlWindows", ""},   {"dlUrlAndroidV8a", ""}, {"dlUrlAndroidV7a", ""},
                            {"dlUrlLinux", "l"}, {"dlUrlMacos", ""}};
    answer(update, 0, newer);
    // The caller sends its own version code, 77, and is offered 78. Null data, below, means no
    // offer and is still a success, while an HTTP 503 is an error.
    EXPECT_EQ(await(accountApi_->getAppUpdateData(77)).value()->versionCode, 78);
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("GET /app-api/kvo/api/get-app-update-data?versionCode=77"));
    answer(update, 0, nullptr);
    EXPECT_FALSE(await(accountApi_->getAppUpdateData(77)).value().has_value());
    answers_[update] = Server::Response{503, "text/plain", ""};
    EXPECT_FALSE(await(accountApi_->getAppUpdateData(77)).ok());
}

// A backend that never answers, one that trickles and one that never stops, each on its own
// address: the sign-in ends within the backend client's bounds (made short here, the real ones
// at most 30 s and a few MiB) with code -1 and a text that says what happened, which the login
// screen shows.
TEST_F(AccountApiTest, SignInEndsWithinTheBoundsAgainstASilentSlowOrEndlessBackend) {
    using Behaviour = test::HostileHttpServer::Behaviour;
    using namespace std::chrono_literals;
    // The program's real bounds are checked as numbers, since waiting for them would take too
    // long.
    EXPECT_LE(dio_bounds::backend.total.value(), 30s);
    EXPECT_LE(dio_bounds::backend.answer.bytes, 8 * 1024 * 1024);
    // Only the times are shortened; the size limit stays the real one, so the endless case runs
    // into the limit used by the program.
    const RequestBounds bounds{.connect = 2s, .idle = 2s, .total = 3s, .answer = dio_bounds::backend.answer};
    struct Case {
        const char* what;
        Behaviour behaviour;
        QString address;
        QString expected;
    };
    // Time ends the first two and size the third. A trickle can keep resetting an idle limit, so
    // the bound on the whole request is what surely ends the slow one.
    const std::vector<Case> cases{
        {"silent", Behaviour::silent, QStringLiteral("127.0.0.85"), QStringLiteral("within the limit of 3 s")},
        {"slow", Behaviour::slow, QStringLiteral("127.0.0.86"), QStringLiteral("within the limit of 3 s")},
        {"endless", Behaviour::endless, QStringLiteral("127.0.0.87"), QStringLiteral("limit of 4 MiB")},
    };
    for (const Case& c : cases) {
        test::HostileHttpServer backend(c.behaviour, c.address);
        ASSERT_TRUE(backend.listening()) << c.what;
        // accountApi_ from SetUp is kept and reaches the new backend through the replaced client_.
        client_ = test::makeBackendClient(test::testDeployment(backend.url()), [this] { return accessToken(); }, engine_, bounds);
        QElapsedTimer clock;
        clock.start();
        const Resp resp = await(accountApi_->login(QStringLiteral("13800000000"), QStringLiteral("pw")));
        // Leaves 5 s beyond the total bound of 3 s for a loaded machine.
        EXPECT_LT(clock.elapsed(), 8000) << c.what;
        EXPECT_EQ(resp.code, Resp::kClientFailure) << c.what;
        EXPECT_TRUE(resp.msg.contains(c.expected)) << c.what << ": " << resp.msg.toStdString();
        // A sign-in that ran into a bound must not be sent a second time.
        EXPECT_EQ(backend.requests(), 1) << c.what;
        // The server can write well beyond the 4 MiB the client accepts, as bytes pile up in
        // buffers before it notices the close. The generous limit still shows that the client
        // stopped reading.
        EXPECT_LT(backend.bodyBytesWritten(), 64 * 1024 * 1024) << c.what;
    }
}
}  // namespace
}  // namespace qm

#include "backend_test_values.h"

#include "core/backend/backend_client_setup.h"
#include "core/backend/kvo_api.h"
#include "core/backend/kvo_drive_backend.h"
#include "core/db/db_test_support.h"
#include "core/foundation/aes_cbc.h"
#include "core/backend/kvo_api_requests.h"
#include "core/net/curl_engine.h"
#include "core/net/dio_collection.h"
#include "support/backend_client.h"
#include "support/event_loop.h"
#include "support/held_decode_pool.h"
#include "support/hostile_http_server.h"
#include "support/test_authority.h"
#include "support/test_http_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>

namespace qm {
namespace {

using Server = test::TestHttpServer;

// A scripted backend over HTTPS: each path answers the envelope set for it (or a status), and
// the operations run against the real backend client with its interceptor.
class KvoApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Server::Options options;
        options.tlsIdentity = test::sharedTestAuthority().serverIdentity();
        server_ = std::make_unique<Server>(options, [this](const Server::Request& request) -> std::optional<Server::Response> {
            const QString path = QUrl(QString::fromUtf8(request.target)).path();
            const auto answer = answers_.find(path);
            if (answer == answers_.end()) return Server::Response{404, "text/plain", "no such route"};
            return answer->second;
        });
        ASSERT_TRUE(server_->listening());
        BackendDeployment deployment = test::testDeployment(server_->url());
        deployment.trustedCaPem = test::sharedTestAuthority().authorityPem;
        client_ = test::makeBackendClient(deployment, [this] { return accessToken(); }, engine_);
        api_ = std::make_unique<KvoApi>(services());
    }

    std::optional<QString> accessToken() const {
        return token_ ? std::optional<QString>(token_->accessToken) : std::nullopt;
    }

    KvoApiServices services() {
        KvoApiServices s;
        s.client = [this] { return client_; };
        s.token = [this] { return token_; };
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
            return ready(logined_);
        };
        s.logout = [this] {
            calls_.push_back(QStringLiteral("logout"));
            return ready(Status());
        };
        s.saveUserInfo = [this](const std::optional<QString>& avatar, const std::optional<QString>& nick) {
            calls_.push_back(QStringLiteral("saveUserInfo %1 %2").arg(avatar.value_or(QStringLiteral("-")), nick.value_or(QStringLiteral("-"))));
        };
        s.fetchUserConfig = [this] { calls_.push_back(QStringLiteral("fetchUserConfig")); };
        s.fetchUserDevices = [this] {
            calls_.push_back(QStringLiteral("fetchUserDevices"));
            return ready(Status());
        };
        s.openLoginPage = [this] {
            calls_.push_back(QStringLiteral("LoginPage"));
            return ready(Status());
        };
        s.openFileHelperSettingsPage = [this] {
            calls_.push_back(QStringLiteral("FileHelperSettingsPage"));
            return ready(Status());
        };
        s.showToast = [this](const QString& text) { calls_.push_back(QStringLiteral("toast ") + text); };
        s.requestStoragePermission = [this](bool) { return ready(storagePermission_); };
        s.pureExistMsg = [this](const QString& msgId) { return ready(storedMessages_.contains(msgId)); };
        s.handleReceiveMsg = [this](const CloudMsgData& message, bool autoDownload, bool atHead, qint64 userId) {
            calls_.push_back(QStringLiteral("handleReceiveMsg %1 %2 %3 %4 %5")
                                 .arg(message.msgId, message.msgData)
                                 .arg(autoDownload)
                                 .arg(atHead)
                                 .arg(userId));
            received_.push_back(message);
            return ready(Status());
        };
        s.loadLocalMsgList = [this](const QString& key, bool refresh, qint64 userId) {
            calls_.push_back(QStringLiteral("loadLocalMsgList %1 %2 %3").arg(key).arg(refresh).arg(userId));
            return ready(Status());
        };
        s.setEncryptPanPass = [this](const QString& uuid, const QString& pwd) {
            calls_.push_back(QStringLiteral("setEncryptPanPass %1 %2").arg(uuid, pwd));
            return ready(Status());
        };
        return s;
    }

    template <typename T>
    T await(Future<T> future) {
        std::optional<T> value;
        future.then(&receiver_, [&value](T v) { value = std::move(v); });
        EXPECT_TRUE(test::processEventsUntil([&] { return value.has_value(); }, 30000));
        if (!value) throw std::runtime_error("no answer");
        return std::move(*value);
    }

    void answer(const QString& path, const OrderedJson& envelope) {
        answers_[path] = Server::Response{200, "application/json", jsonBytes(envelope)};
    }
    void answer(const QString& path, qint64 code, const OrderedJson& data = nullptr, const char* msg = "m") {
        answer(path, OrderedJson{{"code", code}, {"msg", msg}, {"data", data}});
    }

    // The last request's decrypted body.
    OrderedJson lastBody() const {
        const QByteArray key = test::testDeployment().requestKey.toLatin1();
        const Result<QByteArray> plain =
            aesCbcDecrypt(key, key.left(16), QByteArray::fromBase64(server_->requests().back().body));
        return plain.ok() ? OrderedJson::parse(plain.value().toStdString()) : OrderedJson("<undecryptable>");
    }
    QString lastMethodAndTarget() const {
        const Server::Request& r = server_->requests().back();
        return QString::fromLatin1(r.method + ' ' + r.target);
    }

    static OrderedJson tokenJson() {
        return {{"userId", 9}, {"accessToken", "at-9"}, {"refreshToken", "rt-9"}, {"expiresTime", 4102444800000}};
    }
    static OrderedJson accountJson() { return {{"nickname", "n"}, {"avatar", ""}, {"mobile", "13800000000"}, {"point", 0}}; }

    std::shared_ptr<CurlEngine> engine_ = CurlEngine::create(QStringLiteral("kvo-api-test"));
    std::unique_ptr<Server> server_;
    std::map<QString, Server::Response> answers_;
    std::shared_ptr<const HttpClient> client_;
    std::unique_ptr<KvoApi> api_;
    QObject receiver_;

    std::optional<Token> token_;
    Result<bool> logined_ = true;
    bool storagePermission_ = true;
    QStringList storedMessages_;
    std::vector<CloudMsgData> received_;
    QStringList calls_;
};

// Operations that hand the envelope back as it came: their route, method, body or query, and
// that a refused request and a broken connection come back as the Part's shapes.
TEST_F(KvoApiTest, EnvelopeOperationsSendTheirRoutesAndBodies) {
    StorageAccessConfig config{5, QStringLiteral("s3"), QStringLiteral("AK"), std::nullopt, QStringLiteral("b"),
                               QStringLiteral("https://s3"), QStringLiteral("r1"), true};
    const struct {
        const char* what;
        std::function<Future<Resp>(KvoApi&)> call;
        const char* request;  // method and target
        const char* body;     // the decrypted JSON body
    } cases[] = {
        {"sms code", [](KvoApi& a) { return a.sendSmsCode(QStringLiteral("138"), SmsSceneEnum::resetPassword); },
         "POST /app-api/member/auth/send-sms-code", R"({"mobile":"138","scene":4})"},
        {"password reset", [](KvoApi& a) { return a.resetPassword(QStringLiteral("138"), QStringLiteral("1234"), QStringLiteral("pw")); },
         "PUT /app-api/member/user/reset-password", R"({"mobile":"138","password":"pw","code":"1234"})"},
        {"logout", [](KvoApi& a) { return a.logout(); }, "POST /app-api/member/auth/logout", "null"},
        {"unregister", [](KvoApi& a) { return a.unregisterDevice(QStringLiteral("sp_a")); },
         "POST /app-api/kvo/device/unregister", R"({"did":"sp_a"})"},
        {"kick off", [](KvoApi& a) { return a.kickOffDevice(QStringLiteral("sp_b")); }, "POST /app-api/kvo/device/kickoff",
         R"({"did":"sp_b"})"},
        {"delete message", [](KvoApi& a) { return a.deleteMsg(QStringLiteral("m1")); }, "POST /app-api/kvo/msg-history/delete",
         R"({"msgId":"m1"})"},
        {"choose storage", [](KvoApi& a) { return a.setUserStorageAccessConfig(5); },
         "POST /app-api/kvo/msg/setUserStorageAccessConfig",
         R"({"accessConfigId":5,"enableAutoDownload":null,"maxWifiAutoDownloadSize":null,"maxOtherNetAutoDownloadSize":null})"},
        {"create storage", [config](KvoApi& a) { return a.createStorageAccessConfig(config); },
         "POST /app-api/kvo/storage-access-config/create",
         R"({"type":"s3","accessKey":"AK","secretKey":null,"bucketName":"b","serverUrl":"https://s3","region":"r1","pathStyle":true})"},
        {"update storage", [config](KvoApi& a) { return a.updateStorageAccessConfig(config); },
         "PUT /app-api/kvo/storage-access-config/update",
         R"({"id":5,"type":"s3","accessKey":"AK","secretKey":null,"bucketName":"b","serverUrl":"https://s3","region":"r1","pathStyle":true})"},
        {"delete storage", [](KvoApi& a) { return a.deleteStorageAccessConfig(5); },
         "DELETE /app-api/kvo/storage-access-config/delete?id=5", "null"},
        {"user config", [](KvoApi& a) { return a.setUserConfig(true); }, "POST /app-api/kvo/user-config/update",
         R"({"accessConfigId":null,"enableAutoDownload":true,"maxWifiAutoDownloadSize":null,"maxOtherNetAutoDownloadSize":null})"},
        {"device check", [](KvoApi& a) { return a.checkDeviceValid(QStringLiteral("sp_a")); },
         "POST /app-api/kvo/device/check-device-valid", R"({"did":"sp_a"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QUrl(QString::fromLatin1(c.request).section(u' ', 1)).path();
        answer(path, 0, true, "ok");
        const Resp ok = await(c.call(*api_));
        EXPECT_EQ(ok, (Resp{0, QStringLiteral("ok"), true}));
        EXPECT_EQ(lastMethodAndTarget(), QString::fromLatin1(c.request));
        EXPECT_EQ(lastBody(), OrderedJson::parse(c.body));

        answer(path, 1003, nullptr, "refused");
        EXPECT_EQ(await(c.call(*api_)), (Resp{1003, QStringLiteral("refused"), nullptr}));

        answers_[path] = Server::Response{500, "text/plain", "down"};
        const Resp failed = await(c.call(*api_));
        EXPECT_EQ(failed.code, -1);
        EXPECT_FALSE(failed.msg.isEmpty());
        EXPECT_EQ(failed.data, std::string(c.what) == "logout" ? OrderedJson("") : OrderedJson::array());
    }
    EXPECT_TRUE(calls_.isEmpty()) << calls_.join(u'\n').toStdString();
}

TEST_F(KvoApiTest, SignInStoresTheTokenAndFetchesTheAccount) {
    answer(QStringLiteral("/app-api/member/auth/login"), 0, tokenJson());
    answer(QStringLiteral("/app-api/member/user/get"), 0, accountJson());
    const Resp resp = await(api_->login(QStringLiteral("13800000000"), QStringLiteral("pw")));
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(resp.data, tokenJson());
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("saveToken"), QStringLiteral("setLogined 13800000000"),
                                   QStringLiteral("fetchUserConfig"), QStringLiteral("fetchUserDevices")}));
    // The account fetch went out with the stored token; the sign-in without.
    const auto& requests = server_->requests();
    EXPECT_FALSE(requests.at(0).headers.contains("authorization"));
    EXPECT_EQ(requests.at(1).headers.value("authorization"), "Bearer at-9");
    EXPECT_TRUE(token_.has_value());
}

TEST_F(KvoApiTest, ASignInThatDoesNotGoThroughRemovesTheStoredToken) {
    answer(QStringLiteral("/app-api/member/auth/login"), 0, tokenJson());
    answer(QStringLiteral("/app-api/member/user/get"), 0, accountJson());

    logined_ = false;
    Resp resp = await(api_->login(QStringLiteral("13800000000"), QStringLiteral("pw")));
    EXPECT_EQ(resp, (Resp{-1, QStringLiteral("Could not get the account information"), tokenJson()}));
    EXPECT_FALSE(token_.has_value());
    EXPECT_TRUE(calls_.contains(QStringLiteral("removeToken")));

    logined_ = Error{QStringLiteral("device registration refused")};
    resp = await(api_->login(QStringLiteral("13800000000"), QStringLiteral("pw")));
    EXPECT_EQ(resp, (Resp{-1, QStringLiteral("device registration refused"), ""}));
    EXPECT_FALSE(token_.has_value());

    // A refused sign-in stores nothing; a token the backend's answer lacks is a failure.
    calls_.clear();
    answer(QStringLiteral("/app-api/member/auth/login"), 1002, nullptr, "wrong password");
    EXPECT_EQ(await(api_->login(QStringLiteral("1"), QStringLiteral("x"))), (Resp{1002, QStringLiteral("wrong password"), nullptr}));
    answer(QStringLiteral("/app-api/member/auth/login"), 0, OrderedJson{{"userId", 9}});
    EXPECT_EQ(await(api_->login(QStringLiteral("1"), QStringLiteral("x"))).code, -1);
    EXPECT_TRUE(calls_.isEmpty()) << calls_.join(u'\n').toStdString();
}

TEST_F(KvoApiTest, RegistrationSignsInWithTheSmsCode) {
    answer(QStringLiteral("/app-api/member/auth/sms-login"), 0, tokenJson());
    answer(QStringLiteral("/app-api/member/user/get"), 0, accountJson());
    const Resp resp = await(api_->registerAccount(QStringLiteral("138"), QStringLiteral("5678"), QStringLiteral("pw")));
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(server_->requests().at(0).headers.value("terminal"), "3");
    EXPECT_EQ(calls_.first(), QStringLiteral("saveToken"));

    answers_[QStringLiteral("/app-api/member/auth/sms-login")] = Server::Response{502, "text/plain", ""};
    const Resp failed = await(api_->registerAccount(QStringLiteral("138"), QStringLiteral("5678"), QStringLiteral("pw")));
    EXPECT_EQ(failed.code, -1);
    EXPECT_EQ(failed.data, OrderedJson::array());
}

TEST_F(KvoApiTest, AccountFetchLetsFailuresThrough) {
    answer(QStringLiteral("/app-api/member/user/get"), 401);
    EXPECT_FALSE(await(api_->getLoginUserInfo()).value().has_value());
    answers_[QStringLiteral("/app-api/member/user/get")] = Server::Response{500, "text/plain", ""};
    EXPECT_FALSE(await(api_->getLoginUserInfo()).ok());
    answer(QStringLiteral("/app-api/member/user/get"), 0, OrderedJson{{"nickname", "n"}});
    EXPECT_FALSE(await(api_->getLoginUserInfo()).ok());
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(KvoApiTest, DeviceRegistrationSendsAPlaceholderAddressAndTheRealFingerprint) {
    Device device;
    device.did = QStringLiteral("  sp_self ");
    device.ip = QStringLiteral("192.168.1.5");
    device.port = 53317;
    device.fingerprint = QStringLiteral("ABCDEF");
    device.alias = QStringLiteral("Desk");
    device.allIps = QStringList{QStringLiteral("192.168.1.5")};
    OrderedJson registered = device.toJson();
    registered["did"] = "sp_self";
    registered["ip"] = "-";
    registered["token"] = "user-sig";

    const struct {
        OrderedJson allIps;
        QStringList expected;
    } cases[] = {{"10.0.0.1,10.0.0.2", {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")}},
                 {"10.0.0.1", {QStringLiteral("10.0.0.1")}},
                 {nullptr, {}}};
    for (const auto& c : cases) {
        registered["allIps"] = c.allIps;
        answer(QStringLiteral("/app-api/kvo/device/register"), 0, registered);
        const RespOf<ImStateData> state = await(api_->registerDevice(device));
        ASSERT_TRUE(state.value.has_value()) << state.resp.msg.toStdString();
        EXPECT_EQ(state.value->token, QStringLiteral("user-sig"));
        EXPECT_EQ(state.value->device.allIps.value_or(QStringList()), c.expected);
        EXPECT_EQ(state.value->device.did, QStringLiteral("sp_self"));
    }
    const OrderedJson body = lastBody();
    EXPECT_EQ(body.at("did"), "sp_self");
    EXPECT_EQ(body.at("ip"), "-");
    EXPECT_EQ(body.at("port"), 0);
    EXPECT_EQ(body.at("allIps"), "-");
    EXPECT_EQ(body.at("fingerprint"), "ABCDEF");
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(KvoApiTest, DeviceRegistrationSpecialCodes) {
    Device device;
    device.did = QStringLiteral("sp_self");
    answer(QStringLiteral("/app-api/kvo/device/register"), 4022, nullptr, "too many");
    RespOf<ImStateData> state = await(api_->registerDevice(device));
    EXPECT_EQ(state.resp, (Resp{-1, QStringLiteral("Too many devices are signed in: sign-in failed"), OrderedJson::array()}));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("logout")});

    calls_.clear();
    answer(QStringLiteral("/app-api/kvo/device/register"), 401, nullptr, "sign in");
    state = await(api_->registerDevice(device));
    EXPECT_EQ(state.resp, (Resp{401, QStringLiteral("sign in"), nullptr}));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("LoginPage")});

    calls_.clear();
    answer(QStringLiteral("/app-api/kvo/device/register"), 0, OrderedJson{{"did", "sp_self"}});
    EXPECT_EQ(await(api_->registerDevice(device)).resp.code, -1);
}

TEST_F(KvoApiTest, AnInvalidDeviceSignsOut) {
    answer(QStringLiteral("/app-api/kvo/device/check-device-valid"), 0, false);
    EXPECT_EQ(await(api_->checkDeviceValid(QStringLiteral("sp_a"))), (Resp{0, QStringLiteral("m"), false}));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("logout")});
    answer(QStringLiteral("/app-api/kvo/device/check-device-valid"), 0, "yes");
    EXPECT_EQ(await(api_->checkDeviceValid(QStringLiteral("sp_a"))).code, -1);
}

TEST_F(KvoApiTest, RelaySendAndStorageReportHandleTheirCodes) {
    CloudMsgData message;
    message.msgId = QStringLiteral("m1");
    message.msgData = QStringLiteral("aGk=");
    message.timestamp = QDateTime::fromMSecsSinceEpoch(1700000000123);
    const QString relay = QStringLiteral("/app-api/kvo/msg/send-msg-to-file-helper");
    const QString report = QStringLiteral("/app-api/kvo/storage-usage/create");

    answer(relay, 0, OrderedJson{{"filePresignedUrlMap", {{"f1", "https://s3/put"}}}});
    EXPECT_EQ(await(api_->sendMsgToFileHelper(message)).data.at("filePresignedUrlMap").at("f1"), "https://s3/put");
    EXPECT_EQ(lastBody(), message.toJson());

    answer(relay, 4016, nullptr, "no storage");
    EXPECT_EQ(await(api_->sendMsgToFileHelper(message)).code, 4016);
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("FileHelperSettingsPage"), QStringLiteral("toast Set up storage access first!")}));

    calls_.clear();
    answer(relay, 401, nullptr, "sign in");
    EXPECT_EQ(await(api_->sendMsgToFileHelper(message)).code, 401);
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("LoginPage"), QStringLiteral("toast Send failed: sign in")}));

    calls_.clear();
    answer(report, 4016, nullptr, "no storage");
    EXPECT_EQ(await(api_->reportStorageUsage(QStringLiteral("m1"), QStringLiteral("f1"), 5, true, QStringLiteral(""))).code, 4016);
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("toast Send failed: no storage")}));
    EXPECT_EQ(lastBody(), OrderedJson::parse(R"({"msgId":"m1","fileId":"f1","byteSize":5,"success":true,"message":""})"));
}

OrderedJson historyItem(const char* msgId, const char* base64) {
    return {{"msgId", msgId},          {"msgType", 0},           {"msgData", base64},
            {"createTime", 1700000000123}, {"senderDeviceId", "sp_b"}, {"receiverDeviceId", nullptr},
            {"chatSearchKey", "k"}};
}

TEST_F(KvoApiTest, HistoryPullStoresOnlyUnseenMessages) {
    token_ = Token{9, QStringLiteral("at"), QStringLiteral("rt"), 0};
    const QString page = QStringLiteral("/app-api/kvo/msg-history/page");
    answer(page, 0, OrderedJson{{"list", OrderedJson::array({historyItem("m1", "aGk="), historyItem("m2", "5paH"),
                                                             historyItem("m3", "not base64!"), historyItem("m4", "eA=="),
                                                             historyItem("m5", "eQ==")})}});
    storedMessages_ = {QStringLiteral("m4"), QStringLiteral("m5")};
    storagePermission_ = false;
    const Resp resp = await(api_->getMsgList(true, QStringLiteral("k"), true, 1700000000000));
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(resp.msg, QStringLiteral("Synced 2 messages"));
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("handleReceiveMsg m1 hi 0 1 9"), QStringLiteral("handleReceiveMsg m2 文 0 1 9"),
                                   QStringLiteral("loadLocalMsgList k 1 9")}));
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0].timestamp.toMSecsSinceEpoch(), 1700000000123);
    EXPECT_EQ(received_[0].receiverDeviceId, QString());
    EXPECT_EQ(received_[0].sourceType, 0);
    const QUrlQuery query(QUrl(QString::fromLatin1(server_->requests().back().target)));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("chatSearchKey")), QStringLiteral("k"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("syncTimestamp")), QStringLiteral("1700000000000"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("10"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("loadNewest")), QStringLiteral("true"));

    calls_.clear();
    answer(page, 0, OrderedJson{{"list", OrderedJson::array()}});
    EXPECT_EQ(await(api_->getMsgList(true, QStringLiteral("k"), false, 0)).msg, QStringLiteral("No new messages"));
    EXPECT_TRUE(calls_.isEmpty());

    answer(page, 401, nullptr, "sign in");
    EXPECT_EQ(await(api_->getMsgList(true, QStringLiteral("k"), false, 0)).code, 401);
    token_.reset();
    answer(page, 0, OrderedJson{{"list", OrderedJson::array()}});
    EXPECT_EQ(await(api_->getMsgList(true, QStringLiteral("k"), false, 0)).code, -1);
}

TEST_F(KvoApiTest, RecordsAreReadFromThePayload) {
    const OrderedJson storage{{"id", 5},           {"type", "s3"},          {"accessKey", "AK"}, {"secretKey", nullptr},
                              {"bucketName", "b"}, {"serverUrl", "https://s3"}, {"region", "r"}, {"pathStyle", true}};
    answer(QStringLiteral("/app-api/kvo/msg/getUserStorageAccessConfig"), 0, storage, "done");
    RespOf<std::optional<StorageAccessConfig>> config = await(api_->getUserStorageAccessConfig());
    ASSERT_TRUE(config.value && config.value->has_value());
    EXPECT_EQ((*config.value)->bucketName, QStringLiteral("b"));
    EXPECT_EQ(config.resp.msg, QString());
    {
        // No configuration chosen is an answer of its own: no failure, nothing logged as an error.
        test::LogCapture logs;
        for (const OrderedJson& none : {OrderedJson(), OrderedJson::object()}) {
            answer(QStringLiteral("/app-api/kvo/msg/getUserStorageAccessConfig"), 0, none);
            config = await(api_->getUserStorageAccessConfig());
            EXPECT_EQ(config.resp.code, 0) << none.dump();
            ASSERT_TRUE(config.value.has_value());
            EXPECT_FALSE(config.value->has_value());
        }
        for (const LogRecord& line : logs.records(QStringLiteral("kvoApi"))) {
            EXPECT_FALSE(line.message.contains(QStringLiteral("error"))) << line.message.toStdString();
        }
    }
    answer(QStringLiteral("/app-api/kvo/msg/getUserStorageAccessConfig"), 0, OrderedJson{{"id", 5}});
    config = await(api_->getUserStorageAccessConfig());
    EXPECT_EQ(config.resp.code, -1) << "a record without its kind is still unreadable";
    EXPECT_FALSE(config.value.has_value());

    answer(QStringLiteral("/app-api/kvo/storage-access-config/page"), 0, OrderedJson{{"list", {storage, storage}}});
    EXPECT_EQ(await(api_->getStorageAccessConfigList()).value->size(), 2u);
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("GET /app-api/kvo/storage-access-config/page?pageSize=100"));

    answer(QStringLiteral("/app-api/kvo/user-config/get"), 0, OrderedJson{{"enableAutoDownload", true}});
    EXPECT_EQ(await(api_->getUserConfig()).value, (UserConfig{std::nullopt, true}));

    const OrderedJson device{{"id", 1},          {"uuid", "u"},    {"did", "sp_a"},        {"ip", "-"},
                             {"version", "2.0"}, {"port", 0},      {"https", true},        {"fingerprint", "F"},
                             {"alias", "A"},     {"deviceModel", "M"}, {"deviceType", "desktop"}, {"allIps", "-"},
                             {"userId", 9}};
    answer(QStringLiteral("/app-api/kvo/device/list"), 0, {device, device});
    EXPECT_EQ(await(api_->getUserDevices()).value->size(), 2u);
    // A device that reported no model is listed without one; the rest of the list still counts.
    OrderedJson withoutModel = device;
    withoutModel.erase("deviceModel");
    answer(QStringLiteral("/app-api/kvo/device/list"), 0, {device, withoutModel});
    const auto listed = await(api_->getUserDevices());
    EXPECT_EQ(listed.resp.code, 0);
    ASSERT_TRUE(listed.value.has_value());
    EXPECT_EQ(listed.value->size(), 2u);
}

TEST_F(KvoApiTest, PlainValueOperations) {
    const QString deletion = QStringLiteral("/app-api/member/auth/delete/user");
    const std::pair<OrderedJson, bool> deletions[] = {{true, true}, {false, false}, {nullptr, false}, {"yes", false}};
    for (const auto& [data, expected] : deletions) {
        answer(deletion, 0, data);
        EXPECT_EQ(await(api_->deleteUser()), expected) << data.dump();
    }
    answer(deletion, 401, true);
    EXPECT_FALSE(await(api_->deleteUser()));
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("DELETE /app-api/member/auth/delete/user"));

    const QString update = QStringLiteral("/app-api/kvo/api/get-app-update-data");
    const OrderedJson newer{{"id", 1},           {"versionName", "1.1"}, {"versionCode", 78},      {"description", "d"},
                            {"dlUrlAndroid", ""}, {"dlUrlWindows", ""},   {"dlUrlAndroidV8a", ""}, {"dlUrlAndroidV7a", ""},
                            {"dlUrlLinux", "l"}, {"dlUrlMacos", ""}};
    answer(update, 0, newer);
    EXPECT_EQ(await(api_->getAppUpdateData(77)).value()->versionCode, 78);
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("GET /app-api/kvo/api/get-app-update-data?versionCode=77"));
    answer(update, 0, nullptr);
    EXPECT_FALSE(await(api_->getAppUpdateData(77)).value().has_value());
    answers_[update] = Server::Response{503, "text/plain", ""};
    EXPECT_FALSE(await(api_->getAppUpdateData(77)).ok());
}

TEST_F(KvoApiTest, ProfileUpdateAndAvatarUpload) {
    answer(QStringLiteral("/app-api/member/user/update"), 0);
    EXPECT_EQ(await(api_->updateUser(QStringLiteral("nick"), std::nullopt)).code, 0);
    EXPECT_EQ(lastBody(), OrderedJson::parse(R"({"nickname":"nick","avatar":null})"));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("saveUserInfo - nick")});

    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("me \"1\".png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG-bytes");
    file.close();
    answer(QStringLiteral("/app-api/infra/file/upload"), 0, "https://backend/files/1.png");
    const Resp uploaded = await(api_->uploadFile(path));
    EXPECT_EQ(uploaded.data, "https://backend/files/1.png");
    const Server::Request& sent = server_->requests().back();
    EXPECT_EQ(sent.headers.value("dataencrypted"), "false");
    EXPECT_TRUE(sent.headers.value("content-type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(sent.body.contains("name=\"file\"; filename=\"me %221%22.png\""));
    EXPECT_TRUE(sent.body.contains("\x89PNG-bytes"));

    answer(QStringLiteral("/app-api/infra/file/upload"), 0, nullptr);
    EXPECT_EQ(await(api_->uploadFile(path)).code, -1);
    EXPECT_EQ(await(api_->uploadFile(dir.filePath(QStringLiteral("missing.png")))).code, -1);
}

OrderedJson driveType() {
    return {{"id", 3}, {"name", "Nut"}, {"logoUrl", "l"}, {"serverUrl", "https://dav.example/dav"}, {"type", "webdav"}};
}

OrderedJson drive(qint64 id, const char* uuid, OrderedJson pwd) {
    return {{"id", id},       {"panId", 3},      {"customName", "mine"}, {"pwd", std::move(pwd)}, {"serverUrl", nullptr},
            {"uuid", uuid},   {"account", "me"}, {"panRespVO", driveType()}};
}

// The drive list keeps each synced password before it answers, in list order; the drive list's
// backend sees the same answer; a refused or broken answer comes back with an empty list.
TEST_F(KvoApiTest, DriveListStoresSyncedPasswordsBeforeItAnswers) {
    const QString list = QStringLiteral("/app-api/kvo/user-pan/list");
    answer(list, 0, {drive(1, "u1", "enc-1"), drive(2, "u2", nullptr), drive(3, "u3", "enc-3")});
    const RespOf<std::vector<UserPanInfo>> drives = await(api_->getUserPanList());
    ASSERT_TRUE(drives.value.has_value());
    ASSERT_EQ(drives.value->size(), 3u);
    EXPECT_EQ(drives.value->front().effectiveServerUrl(), QStringLiteral("https://dav.example/dav"));
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("setEncryptPanPass u1 enc-1"), QStringLiteral("setEncryptPanPass u3 enc-3")}));
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("GET /app-api/kvo/user-pan/list"));

    KvoDriveBackend backend(*api_);
    std::optional<UserPanListAnswer> listed;
    backend.getUserPanList(&receiver_, [&listed](UserPanListAnswer a) { listed = std::move(a); });
    ASSERT_TRUE(test::processEventsUntil([&] { return listed.has_value(); }, 30000));
    EXPECT_EQ(listed->code, 0);
    EXPECT_EQ(listed->list.size(), 3u);

    answer(list, 401, nullptr, "signed out");
    listed.reset();
    backend.getUserPanList(&receiver_, [&listed](UserPanListAnswer a) { listed = std::move(a); });
    ASSERT_TRUE(test::processEventsUntil([&] { return listed.has_value(); }, 30000));
    EXPECT_EQ(listed->code, 401);
    EXPECT_EQ(listed->msg, QStringLiteral("signed out"));
    EXPECT_TRUE(listed->list.empty());

    answer(list, 0, {drive(1, "u1", "enc-1"), OrderedJson{{"id", 2}}});
    EXPECT_EQ(await(api_->getUserPanList()).resp.code, -1);
}

// Creating, changing and deleting a drive send their routes and bodies; the drive types come from
// the page's list.
TEST_F(KvoApiTest, DriveOperationsSendTheirRoutesAndBodies) {
    answer(QStringLiteral("/app-api/kvo/user-pan/create"), 0, drive(7, "u7", "enc"));
    const RespOf<UserPanInfo> created = await(api_->createUserPan(QStringLiteral("mine"), QStringLiteral("enc"), 3,
                                                                  QStringLiteral("https://dav"), QStringLiteral("me")));
    EXPECT_EQ(created.value->uuid, QStringLiteral("u7"));
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("POST /app-api/kvo/user-pan/create"));
    EXPECT_EQ(lastBody(), OrderedJson::parse(
                              R"({"customName":"mine","pwd":"enc","panId":3,"serverUrl":"https://dav","account":"me"})"));

    answer(QStringLiteral("/app-api/kvo/user-pan/update"), 0, drive(7, "u7", nullptr));
    EXPECT_EQ(await(api_->updateUserPan(7, 3, QStringLiteral("mine"), std::nullopt, QStringLiteral("https://dav"),
                                        QStringLiteral("me")))
                  .value->id,
              7);
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("PUT /app-api/kvo/user-pan/update"));
    EXPECT_EQ(lastBody(), OrderedJson::parse(
                              R"({"id":7,"panId":3,"customName":"mine","pwd":null,"serverUrl":"https://dav","account":"me"})"));

    answer(QStringLiteral("/app-api/kvo/user-pan/delete"), 0, true);
    EXPECT_EQ(await(api_->deleteUserPan(7)).code, 0);
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("DELETE /app-api/kvo/user-pan/delete?id=7"));

    answer(QStringLiteral("/app-api/kvo/pan/page"), 0, OrderedJson{{"list", {driveType(), driveType()}}});
    const RespOf<std::vector<PanInfo>> types = await(api_->getPanList());
    ASSERT_TRUE(types.value.has_value());
    EXPECT_EQ(types.value->size(), 2u);
    answers_[QStringLiteral("/app-api/kvo/pan/page")] = Server::Response{502, "text/plain", ""};
    const RespOf<std::vector<PanInfo>> failed = await(api_->getPanList());
    EXPECT_EQ(failed.resp.code, -1);
    EXPECT_EQ(failed.resp.data, OrderedJson::array());
}

// A backend that never answers, one that trickles and one that never stops, each on its own
// address: the sign-in ends within the backend client's bounds (made short here, the real ones
// at most 30 s and a few MiB) with code -1 and a text that says what happened, which the login
// screen shows.
TEST_F(KvoApiTest, SignInEndsWithinTheBoundsAgainstASilentSlowOrEndlessBackend) {
    using Behaviour = test::HostileHttpServer::Behaviour;
    using namespace std::chrono_literals;
    EXPECT_LE(dio_bounds::backend.total.value(), 30s);
    EXPECT_LE(dio_bounds::backend.answer.bytes, 8 * 1024 * 1024);
    const RequestBounds bounds{.connect = 2s, .idle = 2s, .total = 3s, .answer = dio_bounds::backend.answer};
    struct Case {
        const char* what;
        Behaviour behaviour;
        QString address;
        QString expected;
    };
    const std::vector<Case> cases{
        {"silent", Behaviour::silent, QStringLiteral("127.0.0.85"), QStringLiteral("within the limit of 3 s")},
        {"slow", Behaviour::slow, QStringLiteral("127.0.0.86"), QStringLiteral("within the limit of 3 s")},
        {"endless", Behaviour::endless, QStringLiteral("127.0.0.87"), QStringLiteral("limit of 4 MiB")},
    };
    for (const Case& c : cases) {
        test::HostileHttpServer backend(c.behaviour, c.address);
        ASSERT_TRUE(backend.listening()) << c.what;
        client_ = test::makeBackendClient(test::testDeployment(backend.url()), [this] { return accessToken(); }, engine_, bounds);
        QElapsedTimer clock;
        clock.start();
        const Resp resp = await(api_->login(QStringLiteral("13800000000"), QStringLiteral("pw")));
        EXPECT_LT(clock.elapsed(), 8000) << c.what;
        EXPECT_EQ(resp.code, Resp::kClientFailure) << c.what;
        EXPECT_TRUE(resp.msg.contains(c.expected)) << c.what << ": " << resp.msg.toStdString();
        EXPECT_EQ(backend.requests(), 1) << c.what;
        EXPECT_LT(backend.bodyBytesWritten(), 64 * 1024 * 1024) << c.what;
    }
}

// A redirect is an answer like any other: the backend's request goes nowhere else.
TEST_F(KvoApiTest, ARedirectToAnotherHostIsNotFollowed) {
    Server::Options elsewhereOptions;
    elsewhereOptions.address = QHostAddress(QStringLiteral("127.0.0.88"));
    Server elsewhere(elsewhereOptions);
    ASSERT_TRUE(elsewhere.listening());
    answers_[QStringLiteral("/app-api/kvo/device/list")] =
        Server::Response{302, "text/plain", "", {{"Location", elsewhere.url(QStringLiteral("/app-api/kvo/device/list")).toUtf8()}}};
    const RespOf<std::vector<CloudDevice>> answer = await(api_->getUserDevices());
    EXPECT_EQ(answer.resp.code, Resp::kClientFailure);
    EXPECT_TRUE(answer.resp.msg.contains(QStringLiteral("302"))) << answer.resp.msg.toStdString();
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(elsewhere.requests().empty());
}

// Until the stored sign-in has been read, a request that carries the token waits for it; one
// sent without a token by design does not.
TEST_F(KvoApiTest, RequestsThatCarryTheTokenWaitUntilItIsKnown) {
    std::vector<std::function<void()>> waiting;
    KvoApiServices s = services();
    s.whenTokenKnown = [&waiting](QObject*, std::function<void()> send) { waiting.push_back(std::move(send)); };
    api_ = std::make_unique<KvoApi>(std::move(s));
    answer(QStringLiteral("/app-api/kvo/device/list"), 0, OrderedJson::array());
    answer(QStringLiteral("/app-api/member/auth/send-sms-code"), 0);

    std::optional<RespOf<std::vector<CloudDevice>>> devices;
    api_->getUserDevices().then(&receiver_, [&devices](RespOf<std::vector<CloudDevice>> r) { devices = std::move(r); });
    EXPECT_EQ(await(api_->sendSmsCode(QStringLiteral("13800000000"), SmsSceneEnum::login)).code, 0);
    ASSERT_EQ(server_->requests().size(), 1u);
    EXPECT_FALSE(devices.has_value());

    token_ = Token::fromJson(tokenJson()).value();  // the stored sign-in, read
    for (const std::function<void()>& send : waiting) send();
    ASSERT_TRUE(test::processEventsUntil([&] { return devices.has_value(); }));
    EXPECT_EQ(devices->resp.code, 0);
    ASSERT_EQ(server_->requests().size(), 2u);
    EXPECT_EQ(server_->requests().at(1).headers.value("authorization"), "Bearer at-9");
}

// An answer goes into the log cut to a few hundred characters, secrets masked, however large.
TEST_F(KvoApiTest, AnswersAreLoggedCutAndMasked) {
    const QString huge(3 * 1024 * 1024, u'x');
    answer(QStringLiteral("/app-api/kvo/device/list"), 0,
           OrderedJson::array({{{"token", "secret-token-1"}, {"name", huge.toStdString()}}}));
    test::LogCapture logs;
    (void)await(api_->getUserDevices());
    const std::vector<LogRecord> lines = logs.records(QStringLiteral("kvoApi"));
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [](const LogRecord& r) { return r.message.startsWith(QStringLiteral("getUserDevices：")); });
    ASSERT_NE(line, lines.end());
    EXPECT_LE(line->message.size(), kvo::kAnswerLogLength + 32) << "one line of a few hundred characters";
    EXPECT_TRUE(line->message.endsWith(QChar(0x2026)));
    EXPECT_FALSE(line->message.contains(QStringLiteral("secret-token-1")));
    EXPECT_TRUE(line->message.contains(QStringLiteral("\"token\":\"***\""))) << line->message.toStdString();
}

// An answer is read off the application thread: with every reading thread held it waits, and
// this thread serves its events meanwhile.
TEST_F(KvoApiTest, AnswersAreDecodedOffTheApplicationThread) {
    answer(QStringLiteral("/app-api/kvo/device/list"), 0, OrderedJson::array());
    test::HeldDecodePool readers;
    ASSERT_TRUE(readers.holding());
    std::optional<RespOf<std::vector<CloudDevice>>> listed;
    api_->getUserDevices().then(&receiver_, [&](RespOf<std::vector<CloudDevice>> r) { listed = std::move(r); });
    ASSERT_TRUE(test::processEventsUntil([&] { return !server_->requests().empty(); }));
    EXPECT_TRUE(test::applicationThreadServes());
    test::processEventsUntil([] { return false; }, 1000);
    EXPECT_FALSE(listed.has_value()) << "read on this thread while every reader was held";
    readers.release();
    ASSERT_TRUE(test::processEventsUntil([&] { return listed.has_value(); }));
    EXPECT_EQ(listed->resp.code, 0);
}

}  // namespace
}  // namespace qm

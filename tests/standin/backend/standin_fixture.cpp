#include "standin_fixture.h"

#include "core/backend/backend_test_values.h"
#include "support/backend_client.h"
#include "support/event_loop.h"
#include "support/test_authority.h"
#include "support/test_bounds.h"

#include <QUrlQuery>

namespace qm::test {

void StandinTest::SetUp() {
    ASSERT_TRUE(data_.isValid());
    standin::StandinOptions options;
    options.address = QStringLiteral("127.0.0.1");
    options.dataDir = data_.path();
    options.testRoutes = true;
    options.maxDevices = 2;
    options.relayOfflineGrace = relayOfflineGrace_;
    startStandin(options);
}

void StandinTest::startStandin(standin::StandinOptions options) {
    accountApi_.reset();
    api_.reset();
    standin_.reset();
    const TestAuthority& authority = sharedTestAuthority();
    BackendDeployment deployment = testDeployment();
    auto started = standin::StandinServer::start(
        options, deployment, TlsIdentityPem{authority.serverKeyPem, authority.serverCertificatePem}, &receiver_);
    ASSERT_TRUE(started.ok()) << started.error().message.toStdString();
    standin_ = std::move(started).value();

    deployment.baseUrl = standin_->url();
    deployment.trustedCaPem = authority.authorityPem;
    client_ = makeBackendClient(
        deployment, [this] { return token_ ? std::optional<QString>(token_->accessToken) : std::nullopt; }, engine_);
    api_ = std::make_unique<KvoApi>(services());
    accountApi_ = std::make_unique<AccountApi>(*api_, signInServices());
}

bool StandinTest::waitFor(const std::function<bool()>& done) { return processEventsUntil(done, 30000); }

KvoApiServices StandinTest::services() {
    KvoApiServices s;
    s.client = [this] { return client_; };
    s.userId = [this] { return token_ ? std::optional<qint64>(token_->userId) : std::nullopt; };
    s.logout = [this] {
        calls_ << QStringLiteral("logout");
        return ready(Status());
    };
    s.saveUserInfo = [](const std::optional<QString>&, const std::optional<QString>&) {};
    s.openLoginPage = [this] {
        calls_ << QStringLiteral("LoginPage");
        return ready(Status());
    };
    s.openFileHelperSettingsPage = [this] {
        calls_ << QStringLiteral("FileHelperSettingsPage");
        return ready(Status());
    };
    s.showToast = [this](const QString& text) { calls_ << QStringLiteral("toast ") + text; };
    s.requestStoragePermission = [](bool) { return ready(true); };
    s.pureExistMsg = [this](const QString& msgId) {
        return ready(std::any_of(received_.begin(), received_.end(), [&](const CloudMsgData& m) { return m.msgId == msgId; }));
    };
    s.handleReceiveMsg = [this](const CloudMsgData& message, bool, bool, qint64) {
        received_.push_back(message);
        return ready(Status());
    };
    s.loadLocalMsgList = [](const QString&, bool, qint64) { return ready(Status()); };
    return s;
}

AccountApiServices StandinTest::signInServices() {
    AccountApiServices s;
    s.saveToken = [this](const Token& token) {
        token_ = token;
        return ready(Status());
    };
    s.removeToken = [this] {
        token_.reset();
        return ready(Status());
    };
    s.setLogined = [this](const Account& account) {
        calls_ << QStringLiteral("setLogined ") + account.mobile;
        return ready(Result<bool>(true));
    };
    s.fetchUserConfig = [] {};
    s.fetchUserDevices = [] { return ready(Status()); };
    return s;
}

PanApi StandinTest::panApi() {
    return PanApi(*api_, [this](const QString& uuid, const QString& pwd) {
        drivePasswords_[uuid] = pwd;
        return ready(Status());
    });
}

ClientResponse StandinTest::plain(ClientRequest request) {
    HttpClientConfig config{.name = QStringLiteral("plain"), .bounds = kTestClientBounds};
    config.tls.trustedCaPem = sharedTestAuthority().authorityPem;
    const HttpClient client(config, engine_);
    std::optional<ClientResult> result;
    HttpCall call = client.send(std::move(request), &receiver_, [&result](const ClientResult& r) { result = r; });
    if (!waitFor([&] { return result.has_value(); })) return ClientResponse{};
    const ClientResponse* response = result->anyResponse();
    return response ? *response : ClientResponse{};
}

QString StandinTest::smsCode(const QString& mobile, SmsSceneEnum scene) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("mobile"), mobile);
    query.addQueryItem(QStringLiteral("scene"), QString::number(static_cast<int>(scene)));
    const ClientResponse answer =
        plain(ClientRequest::get(standin_->url() + QStringLiteral("/test-only/sms-code?") + query.toString(QUrl::FullyEncoded)));
    const Result<OrderedJson> json = parseJsonObject(answer.body);
    return json.ok() ? fromJsonText(json.value()["code"]) : QString();
}

void StandinTest::signUp(const QString& mobile, const QString& password) {
    ASSERT_TRUE(await(api_->sendSmsCode(mobile, SmsSceneEnum::login)).isSuccess());
    const Resp registered = await(accountApi_->registerAccount(mobile, smsCode(mobile, SmsSceneEnum::login), password));
    ASSERT_TRUE(registered.isSuccess()) << registered.msg.toStdString();
    ASSERT_TRUE(token_.has_value());
}

Device StandinTest::device(const QString& did) {
    Device d;
    d.did = did;
    d.ip = QStringLiteral("192.168.1.20");
    d.version = QStringLiteral("2.1");
    d.port = 53317;
    d.https = true;
    d.fingerprint = QStringLiteral("AB12");
    d.alias = QStringLiteral("Desk ") + did;
    d.deviceModel = QStringLiteral("Linux");
    d.deviceType = DeviceType::desktop;
    d.allIps = QStringList{QStringLiteral("192.168.1.20")};
    return d;
}

}  // namespace qm::test

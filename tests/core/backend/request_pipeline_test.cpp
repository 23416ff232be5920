/*
 * Fixes what a backend request looks like on the wire and how the answer's envelope is read.
 * Encryption and signature are compared with the openssl command line tool as an independent
 * reference. The BackendClient tests then send through the configured client to a local HTTPS
 * server and decrypt what arrived; deployment values pass through backendClientSetup and
 * backendClientConfig into HttpClient. The deployment checks, the envelope and the masking of log
 * texts are tested without a server.
 */
#include "backend_test_values.h"

#include "core/backend/api_sign.h"
#include "core/backend/backend_client_setup.h"
#include "core/backend/kvo_api_intercepter.h"
#include "core/backend/resp.h"
#include "core/foundation/aes_cbc.h"
#include "core/foundation/digest.h"
#include "core/net/curl_engine.h"
#include "core/net/dio_collection.h"
#include "core/net/http_client.h"
#include "core/net/log_masking.h"
#include "support/event_loop.h"
#include "support/process_runner.h"
#include "support/test_authority.h"
#include "support/test_http_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Supplies the key for both crypto helpers below. The BackendClient fixture builds its own
// deployment from the same function with another address, so the keys agree and the helpers can
// read what its client sent.
const BackendDeployment kDeployment = test::testDeployment();

// What `openssl enc` makes of `text` under the request key and its first 16 characters as vector.
QString opensslEncrypt(const QByteArray& text) {
    QTemporaryDir dir;
    QFile in(dir.filePath(QStringLiteral("plain")));
    EXPECT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(text);
    // Closing writes out what is still buffered; openssl opens the file by its name and must find
    // the whole text.
    in.close();
    const QByteArray key = kDeployment.requestKey.toLatin1();
    // openssl takes key and vector as hex: 32 characters give 64 digits, the 256 bits of the key,
    // and the first 16 give 32 digits, one AES block. -A keeps the Base64 on one line; by default
    // openssl would wrap longer output, and the comparison would fail on the line breaks.
    const test::ProcessResult result = test::runProcess(
        QStringLiteral("openssl"),
        {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"), QString::fromLatin1(key.toHex()),
         QStringLiteral("-iv"), QString::fromLatin1(key.left(16).toHex()), QStringLiteral("-base64"), QStringLiteral("-A"),
         QStringLiteral("-in"), in.fileName()});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QString::fromLatin1(result.out.trimmed());
}

QString decrypt(const QByteArray& base64) {
    const QByteArray key = kDeployment.requestKey.toLatin1();
    const Result<QByteArray> plain = aesCbcDecrypt(key, key.left(16), QByteArray::fromBase64(base64));
    // A failure becomes a readable text instead of an error, so the comparison in the calling test
    // fails and shows why.
    return plain.ok() ? QString::fromUtf8(plain.value()) : QStringLiteral("<undecryptable>");
}

TEST(RequestEncryption, BodyAndSignMatchOpenssl) {
    const AesUtils aes = AesUtils::create(kDeployment.requestKey).value();
    // The texts cover the edges of the padding: "0123456789abcdef" fills one 16-byte block
    // exactly, so a whole block of padding follows and 32 bytes come out. The last text has
    // characters of several bytes each, so it is the UTF-8 length that counts.
    for (const QByteArray& text : {QByteArray("null"), QByteArray(R"({"mobile":"13800000000","password":"pw"})"),
                                  QByteArray("0123456789abcdef"), QStringLiteral("{\"t\":\"文件\"}").toUtf8()}) {
        EXPECT_EQ(aes.encrypt(QString::fromUtf8(text)).value(), opensslEncrypt(text)) << text.toStdString();
    }

    const ApiSign sign(aes, kDeployment.signCode, kDeployment.signConstant, QStringLiteral("77"));
    // Four parts joined by #: the sign code, the time in milliseconds, the app version and the MD5
    // of the sign constant.
    const QString expectedText = QStringLiteral("101#1700000000123#77#") + Md5Utils::generateMd5(kDeployment.signConstant);
    EXPECT_EQ(sign.signText(1700000000123), expectedText);
    EXPECT_EQ(sign.generateSign(1700000000123).value(), opensslEncrypt(expectedText.toUtf8()));
    // Key and vector are fixed, so the same time gives the same sign. One millisecond more changes
    // the text and with it the sign.
    EXPECT_EQ(sign.generateSign(1700000000123).value(), sign.generateSign(1700000000123).value());
    EXPECT_NE(sign.generateSign(1700000000123).value(), sign.generateSign(1700000000124).value());
}

TEST(BackendDeployment, FormsAreChecked) {
    EXPECT_TRUE(BackendDeployment::check(kDeployment).ok());
    // Each row spoils one value of a valid deployment, and the message must contain the text in
    // "named", so that whoever configures the installation learns which setting to correct.
    // chop(1) takes the key from 32 to 31 characters and the constant from 14 to 13.
    const struct {
        const char* what;
        void (*change)(BackendDeployment&);
        const char* named;
    } cases[] = {
        {"plain http", [](BackendDeployment& d) { d.baseUrl = QStringLiteral("http://127.0.0.1:1"); }, "QUILLMOSS_BACKEND_URL"},
        {"a path", [](BackendDeployment& d) { d.baseUrl = QStringLiteral("https://h/app-api"); }, "QUILLMOSS_BACKEND_URL"},
        {"short key", [](BackendDeployment& d) { d.requestKey.chop(1); }, "32 ASCII"},
        {"no label", [](BackendDeployment& d) { d.cryptMethod.clear(); }, "QUILLMOSS_BACKEND_CRYPT_METHOD"},
        {"code of 4", [](BackendDeployment& d) { d.signCode = QStringLiteral("1012"); }, "QUILLMOSS_BACKEND_SIGN_CODE"},
        {"code not digits", [](BackendDeployment& d) { d.signCode = QStringLiteral("1a2"); }, "QUILLMOSS_BACKEND_SIGN_CODE"},
        {"constant of 13", [](BackendDeployment& d) { d.signConstant.chop(1); }, "QUILLMOSS_BACKEND_SIGN_CONSTANT"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row; otherwise the faults would add up and a message could name an
        // earlier one.
        BackendDeployment d = kDeployment;
        c.change(d);
        const Status status = BackendDeployment::check(d);
        ASSERT_FALSE(status.ok()) << c.what;
        EXPECT_TRUE(status.error().message.contains(QString::fromLatin1(c.named))) << status.error().message.toStdString();
    }
}

TEST(Resp, ReadsTheEnvelope) {
    const Result<Resp> ok = Resp::fromJson(OrderedJson::parse(R"({"code":0,"msg":"","data":{"a":1}})"));
    ASSERT_TRUE(ok.ok());
    EXPECT_TRUE(ok->isSuccess());
    EXPECT_EQ(ok->toString(), QStringLiteral(R"(Resp(code: 0, msg: , data: {"a":1}))"));
    // Data may be absent, but the code may not, and it must be a number: "0" as a text is refused.
    EXPECT_TRUE(Resp::fromJson(OrderedJson::parse(R"({"code":401,"msg":"x"})"))->data.is_null());
    EXPECT_FALSE(Resp::fromJson(OrderedJson::parse(R"({"code":"0","msg":""})")).ok());
    EXPECT_FALSE(Resp::fromJson(OrderedJson::parse(R"({"msg":""})")).ok());
    EXPECT_FALSE(Resp::fromJson(OrderedJson::parse(R"([1])")).ok());
    EXPECT_EQ(Resp::failure(QStringLiteral("boom")), (Resp{-1, QStringLiteral("boom"), OrderedJson::array()}));
}

// The envelope's exact text both ways: "data" is any value, written even when null; a missing
// "data" reads as null; a broken envelope is refused naming its first key at fault.
TEST(Resp, WritesAndReadsTheExactEnvelopeText) {
    // Returns either the envelope written out again or the error message, so that one table can
    // hold accepted and refused texts.
    const auto readBack = [](const char* text) {
        const Result<Resp> read = Resp::fromJson(OrderedJson::parse(text));
        return read ? QString::fromUtf8(jsonBytes(read->toJson())) : read.error().message;
    };
    // The rows also fix some finer points. Output starts with code, then msg, then data, whatever
    // the order of the input, while the keys inside data keep theirs, b before a. Unknown keys
    // such as "extra" are dropped. A msg of null counts as missing, not as a wrong type. With
    // {"code":1.5,"msg":2} both values are wrong, and the code is the one reported.
    const struct {
        QString got;
        const char* expected;
    } cases[] = {
        {QString::fromUtf8(jsonBytes(Resp{0, QStringLiteral("ok"), OrderedJson{{"b", 1}, {"a", "x"}}}.toJson())),
         R"({"code":0,"msg":"ok","data":{"b":1,"a":"x"}})"},
        {QString::fromUtf8(jsonBytes(Resp::failure(QStringLiteral("boom")).toJson())), R"({"code":-1,"msg":"boom","data":[]})"},
        {QString::fromUtf8(jsonBytes(Resp{}.toJson())), R"({"code":0,"msg":"","data":null})"},
        {readBack(R"({"msg":"x","code":4016})"), R"({"code":4016,"msg":"x","data":null})"},
        {readBack(R"({"code":0,"msg":"","data":"text","extra":1})"), R"({"code":0,"msg":"","data":"text"})"},
        {readBack(R"({"code":0,"msg":"","data":[false,null]})"), R"({"code":0,"msg":"","data":[false,null]})"},
        {readBack(R"({"code":"0","msg":""})"), R"(Resp: "code" must be an integer)"},
        {readBack(R"({"code":1.5,"msg":2})"), R"(Resp: "code" must be an integer)"},
        {readBack(R"({"msg":""})"), R"(Resp: "code" is missing)"},
        {readBack(R"({"code":0,"msg":null,"data":1})"), R"(Resp: "msg" is missing)"},
        {readBack(R"({"code":0,"msg":{}})"), R"(Resp: "msg" must be a text)"},
        {readBack(R"([1])"), "Resp: not a JSON object"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

// Requests through the real backend client to an HTTPS server whose certificate a test
// authority issued; the client trusts that authority only.
class BackendClient : public ::testing::Test {
protected:
    void SetUp() override {
        test::TestHttpServer::Options options;
        options.tlsIdentity = test::sharedTestAuthority().serverIdentity();
        server_ = std::make_unique<test::TestHttpServer>(options);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
        // server that is not there.
        ASSERT_TRUE(server_->listening());
    }

    HttpClientConfig config(bool trustAuthority) const {
        // The address is known once the server listens, so the deployment is put together here and
        // not as a constant.
        BackendDeployment deployment = test::testDeployment(server_->url());
        if (trustAuthority) deployment.trustedCaPem = test::sharedTestAuthority().authorityPem;
        // The token is fetched through a callback that reads the member, so a test can change or
        // reset token_ before it sends.
        const BackendClientSetup setup = backendClientSetup(deployment, QStringLiteral("77"), [this] { return token_; });
        return backendClientConfig(setup);
    }

    ClientResult send(ClientRequest request, bool trustAuthority = true) {
        const HttpClient client(config(trustAuthority), engine_);
        std::optional<ClientResult> result;
        client.send(std::move(request), &receiver_, [&result](const ClientResult& r) { result = r; });
        // The client and the result are local, so the function stays here, serving events, until
        // the callback has run.
        EXPECT_TRUE(test::processEventsUntil([&] { return result.has_value(); }, 30000));
        // If no result came in time, the expectation above has already failed. The caller then
        // gets an ordinary failure and not an empty optional.
        return result.value_or(ClientResult(HttpFailure{}));
    }

    // Members are destroyed in reverse order: the receiver of the callbacks goes first, the server
    // and the engine after it.
    std::shared_ptr<CurlEngine> engine_ = CurlEngine::create(QStringLiteral("backend-test"));
    std::unique_ptr<test::TestHttpServer> server_;
    std::optional<QString> token_ = QStringLiteral("access-1");
    QObject receiver_;
};

TEST_F(BackendClient, HeadersAndBodiesPerPath) {
    // The rows show which paths differ. Sign-in, registration and update data go without the
    // bearer token, and the upload goes unencrypted. A request without a body still carries the
    // encrypted text null, even a GET, but has a content type only when it was built as a JSON
    // post.
    const struct {
        const char* what;
        ClientRequest request;
        bool bearer;
        std::optional<QString> plainBody;  // nullopt: sent unencrypted
        std::optional<QByteArray> contentType;
    } cases[] = {
        {"a JSON body", ClientRequest::postJson(QStringLiteral("/app-api/kvo/device/unregister"), {{"did", "sp_a"}}), true,
         QStringLiteral(R"({"did":"sp_a"})"), QByteArray("application/json; charset=utf-8")},
        {"a GET without query or body", ClientRequest::get(QStringLiteral("/app-api/kvo/device/list")), true,
         QStringLiteral("null"), std::nullopt},
        {"a DELETE with a query", [] {
             // Made as a GET and then given its method. The query stays in the address and does
             // not count as a body, hence the expected null.
             ClientRequest r = ClientRequest::get(QStringLiteral("/app-api/kvo/user-pan/delete?id=3"));
             r.method = "DELETE";
             return r;
         }(), true, QStringLiteral("null"), std::nullopt},
        {"sign-in", ClientRequest::postJson(QStringLiteral("/app-api/member/auth/login"), {{"mobile", "1"}}), false,
         QStringLiteral(R"({"mobile":"1"})"), QByteArray("application/json; charset=utf-8")},
        {"registration", ClientRequest::postJson(QStringLiteral("/app-api/member/auth/sms-login"), {}), false,
         QStringLiteral("null"), QByteArray("application/json; charset=utf-8")},
        {"update data", ClientRequest::get(QStringLiteral("/app-api/kvo/api/get-app-update-data?versionCode=77")), false,
         QStringLiteral("null"), std::nullopt},
        {"the upload", ClientRequest::post(QStringLiteral("/app-api/infra/file/upload"), "--b\r\nraw\r\n--b--\r\n",
                                           "multipart/form-data; boundary=b"),
         true, std::nullopt, QByteArray("multipart/form-data; boundary=b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing the counts makes sure that back() is the request of this row and not of an
        // earlier one, and that one send leads to exactly one request.
        const qsizetype before = static_cast<qsizetype>(server_->requests().size());
        ASSERT_TRUE(send(c.request).ok());
        ASSERT_EQ(static_cast<qsizetype>(server_->requests().size()), before + 1);
        const test::TestHttpServer::Request& seen = server_->requests().back();
        // A header that was not sent reads as an empty value here, so one comparison covers both
        // kinds of rows.
        EXPECT_EQ(seen.headers.value("authorization"), c.bearer ? QByteArray("Bearer access-1") : QByteArray());
        EXPECT_EQ(seen.headers.value("tenant-id"), "1");
        EXPECT_EQ(seen.headers.value("appversion"), "77");
        EXPECT_EQ(seen.headers.value("cryptmethod"), "AES");
        // The sign holds the time of sending, which the test cannot know, so it is decrypted and
        // matched with 13 digits in that place, as in 1700000000123. The other three parts must
        // match exactly.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^101#\\d{13}#77#") + Md5Utils::generateMd5(kDeployment.signConstant) + u'$')
                        .match(decrypt(seen.headers.value("sign")))
                        .hasMatch())
            << decrypt(seen.headers.value("sign")).toStdString();
        EXPECT_EQ(seen.headers.value("dataencrypted"), c.plainBody ? "true" : "false");
        if (c.plainBody) {
            EXPECT_EQ(decrypt(seen.body), *c.plainBody);
        } else {
            // The upload must arrive byte for byte as it was given. The send above took a copy, so
            // the row still holds its body.
            EXPECT_EQ(seen.body, std::get<QByteArray>(c.request.body));
        }
        EXPECT_EQ(seen.headers.contains("content-type"), c.contentType.has_value());
        if (c.contentType) {
            EXPECT_EQ(seen.headers.value("content-type"), *c.contentType);
        }
    }
}

TEST_F(BackendClient, WithoutATokenNoAuthorizationIsSent) {
    // The token callback now returns nullopt. The check uses contains(), since a header sent with
    // an empty value would look the same to value().
    token_.reset();
    ASSERT_TRUE(send(ClientRequest::get(QStringLiteral("/app-api/kvo/device/list"))).ok());
    EXPECT_FALSE(server_->requests().back().headers.contains("authorization"));
}

TEST_F(BackendClient, TheServerIsVerifiedAgainstTheTrustedAuthoritiesOnly) {
    // With false the test authority is not added to the deployment, so the client has no reason to
    // accept the server's certificate.
    const ClientResult untrusted = send(ClientRequest::get(QStringLiteral("/app-api/kvo/device/list")), false);
    ASSERT_FALSE(untrusted.ok());
    EXPECT_EQ(untrusted.failure().kind, HttpFailure::Kind::certificate);
    // The connection ends during the TLS handshake, before any HTTP is exchanged, so neither path
    // nor headers reach the server.
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(BackendClient, AnUnconfiguredBackendRefusesBeforeSending) {
    // The setup takes a Result, so a deployment that could not be read travels on as its error.
    // Building the client still works; each request is then refused with that error's message.
    const BackendClientSetup setup =
        backendClientSetup(Result<BackendDeployment>(Error{QStringLiteral("The backend address is not configured")}),
                           QStringLiteral("77"), {});
    HttpClientConfig config = backendClientConfig(setup);
    const HttpClient client(config, engine_);
    std::optional<ClientResult> result;
    // The full address of the running server is given, so the request could be delivered if the
    // client did not refuse it. That gives the check for no requests its meaning.
    client.send(ClientRequest::get(server_->url(QStringLiteral("/app-api/kvo/device/list"))), &receiver_,
                [&result](const ClientResult& r) { result = r; });
    ASSERT_TRUE(test::processEventsUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->failure().kind, HttpFailure::Kind::invalidRequest);
    EXPECT_EQ(result->failure().message, QStringLiteral("The backend address is not configured"));
    EXPECT_TRUE(server_->requests().empty());
}

TEST(LogMasking, SecretsNeverReachALog) {
    // Names are matched as a whole: token is masked but tokenCount is not, and design stays
    // although it contains sign. Of a key pair, secretKey is hidden and accessKey remains. The
    // value r\"1 shows that an escaped quote does not end the masking early. In an address a
    // secret ends at the next &, in a header at the end of the line.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"(login返回结果：{"code":0,"data":{"userId":3,"accessToken":"a1","refreshToken":"r\"1","expiresTime":9}})",
         R"(login返回结果：{"code":0,"data":{"userId":3,"accessToken":"***","refreshToken":"***","expiresTime":9}})"},
        {R"({"did":"sp_a","token":"usersig"})", R"({"did":"sp_a","token":"***"})"},
        {R"({"id":1,"secretKey":"s3cr3t","accessKey":"AK"})", R"({"id":1,"secretKey":"***","accessKey":"AK"})"},
        {R"({"pwd":"p","password" : "q"})", R"({"pwd":"***","password" : "***"})"},
        {"Authorization: Bearer abc.def", "Authorization: Bearer ***"},
        {"appVersion: 77\nsign: QmFzZTY0PT0=\n", "appVersion: 77\nsign: ***\n"},
        {"https://s3/b/k?X-Amz-Credential=AK%2F1&X-Amz-Signature=ff00&x=1", "https://s3/b/k?X-Amz-Credential=AK%2F1&X-Amz-Signature=***&x=1"},
        {"/upload?sessionId=s&fileId=f&token=t", "/upload?sessionId=***&fileId=f&token=***"},
        {R"({"design":"x","tokenCount":1})", R"({"design":"x","tokenCount":1})"},
    };
    // Whole texts are compared, so everything around a secret, including the spaces before and
    // after a colon, must come through unchanged.
    for (const auto& c : cases) EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
}  // namespace qm

/*
 * Drives backend operations against a local HTTPS server, so a test can check both the request
 * that went out and what came back. SetUp starts the server, points the client at it and gives
 * KvoApi callbacks bound to the fixture's members. A test sets a reply with answer(), starts an
 * operation on api_, waits for it with await() and then looks at the last request and at calls_.
 * The callbacks and the server's handler read the members at the moment they run, so token_,
 * answers_ and the others can change between two operations.
 */
#pragma once

#include "core/account/token.h"
#include "core/backend/backend_client_setup.h"
#include "core/backend/backend_test_values.h"
#include "core/backend/kvo_api.h"
#include "core/foundation/aes_cbc.h"
#include "core/net/curl_engine.h"
#include "support/backend_client.h"
#include "support/event_loop.h"
#include "support/test_authority.h"
#include "support/test_http_server.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qm::test {

// A scripted backend over HTTPS: each path answers the envelope set for it (or a status), and
// the operations run against the real backend client with its interceptor. What the operations
// ask of the rest of the program is recorded in calls_; token_ stands for the stored sign-in.
class ScriptedBackendTest : public ::testing::Test {
protected:
    using Server = TestHttpServer;

    void SetUp() override {
        Server::Options options;
        options.tlsIdentity = sharedTestAuthority().serverIdentity();
        // Only the path selects the answer: method and query are ignored here, so a test has to
        // check them through lastMethodAndTarget().
        server_ = std::make_unique<Server>(options, [this](const Server::Request& request) -> std::optional<Server::Response> {
            const QString path = QUrl(QString::fromUtf8(request.target)).path();
            const auto answer = answers_.find(path);
            if (answer == answers_.end()) return Server::Response{404, "text/plain", "no such route"};
            return answer->second;
        });
        // A fatal failure in SetUp keeps googletest from running the test body, which would
        // otherwise use a null api_.
        ASSERT_TRUE(server_->listening());
        BackendDeployment deployment = testDeployment(server_->url());
        // The server's identity comes from the test authority, so the client must be told to trust
        // that authority for the TLS handshake to succeed.
        deployment.trustedCaPem = sharedTestAuthority().authorityPem;
        client_ = makeBackendClient(deployment, [this] { return accessToken(); }, engine_);
        api_ = std::make_unique<KvoApi>(services());
    }

    std::optional<QString> accessToken() const {
        return token_ ? std::optional<QString>(token_->accessToken) : std::nullopt;
    }

    KvoApiServices services() {
        KvoApiServices s;
        s.client = [this] { return client_; };
        // Signed out is an absent id, not 0, matching accessToken(), which gives no value instead
        // of an empty text.
        s.userId = [this] { return token_ ? std::optional<qint64>(token_->userId) : std::nullopt; };
        s.logout = [this] {
            calls_.push_back(QStringLiteral("logout"));
            return ready(Status());
        };
        s.saveUserInfo = [this](const std::optional<QString>& avatar, const std::optional<QString>& nick) {
            // A dash marks an absent value and so keeps it apart from an empty one: no avatar with
            // nick "n" is recorded as "saveUserInfo - n".
            calls_.push_back(QStringLiteral("saveUserInfo %1 %2").arg(avatar.value_or(QStringLiteral("-")), nick.value_or(QStringLiteral("-"))));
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
            // Flags are printed as 1 or 0, so a line can read "handleReceiveMsg m1 hi 1 0 9".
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
        return s;
    }

    template <typename T>
    T await(Future<T> future) {
        std::optional<T> value;
        future.then(&receiver_, [&value](T v) { value = std::move(v); });
        // ASSERT_TRUE cannot be used in a function that returns a value. A timeout is therefore
        // recorded here and thrown below, which ends the test instead of inventing a T.
        EXPECT_TRUE(processEventsUntil([&] { return value.has_value(); }, 30000));
        if (!value) throw std::runtime_error("no answer");
        return std::move(*value);
    }

    void answer(const QString& path, const OrderedJson& envelope) {
        // The HTTP status stays 200 even for a refusal, which is told by the envelope's code. A
        // second answer for the same path replaces the first.
        answers_[path] = Server::Response{200, "application/json", jsonBytes(envelope)};
    }
    // With the defaults, code 1003 sends code 1003, msg "m" and data null.
    void answer(const QString& path, qint64 code, const OrderedJson& data = nullptr, const char* msg = "m") {
        answer(path, OrderedJson{{"code", code}, {"msg", msg}, {"data", data}});
    }

    // The last request's decrypted body.
    OrderedJson lastBody() const {
        // The body is Base64 around AES-CBC, with the key's first 16 bytes as the IV. The key is
        // taken from a fresh testDeployment(), so it must not depend on the URL given in SetUp. At
        // least one request must have arrived.
        const QByteArray key = testDeployment().requestKey.toLatin1();
        const Result<QByteArray> plain =
            aesCbcDecrypt(key, key.left(16), QByteArray::fromBase64(server_->requests().back().body));
        // A failed decryption yields a marker text, so the comparison in the test fails and shows
        // it.
        return plain.ok() ? OrderedJson::parse(plain.value().toStdString()) : OrderedJson("<undecryptable>");
    }
    QString lastMethodAndTarget() const {
        const Server::Request& r = server_->requests().back();
        return QString::fromLatin1(r.method + ' ' + r.target);
    }

    // An operation that hands the envelope back as it came.
    struct EnvelopeCase {
        const char* what;
        // Called three times per case, so each call must start a new request.
        std::function<Future<Resp>()> call;
        const char* request;  // method and target
        const char* body;     // the decrypted JSON body
        // The data expected when the server answers 500; a case overrides it if its operation
        // falls back to something other than an empty array.
        OrderedJson failureData = OrderedJson::array();
    };
    // Each case's route, method, body or query, and that a refused request and a broken connection
    // come back in the envelope's shapes; none of them calls out.
    void expectEnvelopeOperations(const std::vector<EnvelopeCase>& cases) {
        for (const EnvelopeCase& c : cases) {
            SCOPED_TRACE(c.what);
            // Dropping the method and the query turns "GET /a/b?x=1" into "/a/b", the key the
            // server's handler looks up.
            const QString path = QUrl(QString::fromLatin1(c.request).section(u' ', 1)).path();
            answer(path, 0, true, "ok");
            const Resp ok = await(c.call());
            EXPECT_EQ(ok, (Resp{0, QStringLiteral("ok"), true}));
            EXPECT_EQ(lastMethodAndTarget(), QString::fromLatin1(c.request));
            EXPECT_EQ(lastBody(), OrderedJson::parse(c.body));

            answer(path, 1003, nullptr, "refused");
            EXPECT_EQ(await(c.call()), (Resp{1003, QStringLiteral("refused"), nullptr}));

            // Unlike the refusal above, this reply carries no envelope, so the code -1 and a
            // non-empty message have to come from the client's side.
            answers_[path] = Server::Response{500, "text/plain", "down"};
            const Resp failed = await(c.call());
            EXPECT_EQ(failed.code, -1);
            EXPECT_FALSE(failed.msg.isEmpty());
            EXPECT_EQ(failed.data, c.failureData);
        }
        // Checked once over all cases, so calls_ must be empty when the test calls this.
        EXPECT_TRUE(calls_.isEmpty()) << calls_.join(u'\n').toStdString();
    }

    static OrderedJson tokenJson() {
        return {{"userId", 9}, {"accessToken", "at-9"}, {"refreshToken", "rt-9"}, {"expiresTime", 4102444800000}};
    }
    static OrderedJson accountJson() { return {{"nickname", "n"}, {"avatar", ""}, {"mobile", "13800000000"}, {"point", 0}}; }

    // Members are destroyed in reverse order: api_ and client_ go before server_ and engine_.
    std::shared_ptr<CurlEngine> engine_ = CurlEngine::create(QStringLiteral("kvo-api-test"));
    std::unique_ptr<Server> server_;
    std::map<QString, Server::Response> answers_;
    std::shared_ptr<const HttpClient> client_;
    std::unique_ptr<KvoApi> api_;
    QObject receiver_;

    // Empty means signed out: then there is neither an access token nor a user id.
    std::optional<Token> token_;
    bool storagePermission_ = true;
    QStringList storedMessages_;
    std::vector<CloudMsgData> received_;
    QStringList calls_;
};

}  // namespace qm::test

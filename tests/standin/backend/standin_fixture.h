#pragma once

#include "core/account/account_api.h"
#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_api.h"
#include "core/drive/pan_api.h"
#include "core/net/curl_engine.h"
#include "core/net/http_client.h"
#include "standin/standin_server.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace qm::test {

// The stand-in running in this process on 127.0.0.1 (certificate from the tests' authority), and
// the program's own backend operations pointed at it, with the account state and the message
// store they call recorded here.
class StandinTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Starts (again) with these options; the data folder is kept.
    void startStandin(standin::StandinOptions options);

    template <typename T>
    T await(Future<T> future) {
        std::optional<T> value;
        future.then(&receiver_, [&value](T v) { value = std::move(v); });
        if (!waitFor([&] { return value.has_value(); })) throw std::runtime_error("no answer");
        return std::move(*value);
    }
    bool waitFor(const std::function<bool()>& done);

    // An exchange outside the backend pipeline (object storage, served files, test routes).
    ClientResponse plain(ClientRequest request);
    // The code the stand-in "sent" to `mobile` for `scene`.
    QString smsCode(const QString& mobile, SmsSceneEnum scene);
    // Registers `mobile` with `password` through the SMS sign-in; the token is kept.
    void signUp(const QString& mobile, const QString& password = QStringLiteral("secret-1"));
    static Device device(const QString& did);
    CloudApi cloudApi() { return CloudApi(*api_); }
    // Keeps each synced drive password in drivePasswords_.
    PanApi panApi();

    // How long the relay waits before telling that a device left it; a fixture may shorten it.
    std::chrono::milliseconds relayOfflineGrace_{10000};
    QTemporaryDir data_;
    QObject receiver_;
    std::unique_ptr<standin::StandinServer> standin_;
    std::shared_ptr<CurlEngine> engine_ = CurlEngine::create(QStringLiteral("standin-test"));
    std::shared_ptr<const HttpClient> client_;
    std::unique_ptr<KvoApi> api_;
    std::unique_ptr<AccountApi> accountApi_;

    std::optional<Token> token_;
    QStringList calls_;
    std::vector<CloudMsgData> received_;
    std::map<QString, QString> drivePasswords_;

private:
    KvoApiServices services();
    AccountApiServices signInServices();
};

}  // namespace qm::test

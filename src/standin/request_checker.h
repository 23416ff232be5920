#pragma once

#include "core/backend/backend_deployment.h"
#include "core/foundation/json_fields.h"
#include "core/net/http_message.h"
#include "standin/envelope.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <variant>

namespace qm::standin {

// Why a request was refused before its route ran.
struct Rejection {
    Code code;
    QString message;
};

// Checks what the program's request pipeline adds to every request: the encryption label, the
// tenant, the build number, a fresh `sign` made with the shared constants, and the encrypted
// JSON body (the file upload alone travels unencrypted).
class RequestChecker {
public:
    using Clock = std::function<qint64()>;  // milliseconds since the epoch
    static constexpr qint64 kSignWindowMs = 5 * 60 * 1000;

    RequestChecker(const BackendDeployment& deployment, Clock clock);

    // The decrypted body (null for the encryption of "null"), or why the request is refused.
    // `unencryptedAllowed`: the route takes its body as it is (the body is then not read here).
    std::variant<OrderedJson, Rejection> check(const HttpRequest& request, const QByteArray& body,
                                               bool unencryptedAllowed) const;

private:
    std::variant<OrderedJson, Rejection> decryptBody(const QByteArray& body) const;
    std::optional<Rejection> checkSign(const std::string& sign, const std::string& buildNumber) const;
    Result<QString> decrypt(const QByteArray& base64) const;

    QByteArray key_;
    QByteArray iv_;
    QString cryptMethod_;
    QString signCode_;
    QString constantDigest_;
    Clock clock_;
};

}  // namespace qm::standin

#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/net/client_request.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace qm {

// An answer as it arrived. With a response file the body stays empty.
struct ClientResponse {
    QString url;
    int status = 0;
    QByteArray reasonPhrase;  // as the status line gave it; HTTP/2 has none
    HeaderList headers;
    QByteArray body;
    // The WWW-Authenticate challenge of a 401 answer that this exchange met on its way to this
    // answer (the authentication round libcurl settled), or none.
    std::optional<QByteArray> authChallenge;

    std::optional<QByteArray> header(const QByteArray& name) const;
    bool isJson() const;  // the Content-Type names JSON
    // The body as a JSON value (any kind, not only objects).
    Result<OrderedJson> json() const;
};

// Why a request failed. A status outside 200-299 carries the answer.
struct HttpFailure {
    enum class Kind { unreachable, connectionCut, certificate, timeout, cancelled, badStatus, file, invalidRequest, tooLarge };
    Kind kind = Kind::unreachable;
    QString message;
    std::optional<ClientResponse> response;

    QString toString() const { return message; }
    // The peer was never reached, broke the connection off, or was refused for its certificate.
    bool isConnectionFailure() const { return kind == Kind::unreachable || kind == Kind::connectionCut || kind == Kind::certificate; }
    // The same failure as an Error of its kind, with the status of a bad-status answer.
    Error error() const;
};

// A response with a 2xx status, or the failure.
class ClientResult {
public:
    ClientResult(ClientResponse response) : data_(std::move(response)) {}  // NOLINT(google-explicit-constructor)
    ClientResult(HttpFailure failure) : data_(std::move(failure)) {}       // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<ClientResponse>(data_); }
    explicit operator bool() const { return ok(); }
    const ClientResponse& response() const { return std::get<ClientResponse>(data_); }
    const HttpFailure& failure() const { return std::get<HttpFailure>(data_); }
    // The answer whatever its status: the response, or the one a bad-status failure carries.
    const ClientResponse* anyResponse() const;

private:
    std::variant<ClientResponse, HttpFailure> data_;
};

// Progress of one request in bytes; totals are 0 while unknown.
struct HttpProgress {
    qint64 sent = 0;
    qint64 sendTotal = 0;
    qint64 received = 0;
    qint64 receiveTotal = 0;
};

}  // namespace qm

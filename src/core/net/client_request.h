#pragma once

#include "core/foundation/json_fields.h"
#include "core/net/request_bounds.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace qm {

using HeaderList = std::vector<std::pair<QByteArray, QByteArray>>;

// A request body read from a file while it is sent; its size is taken when the request starts
// and sent as Content-Length. With `expectedSize`, a file of another size fails the request
// before anything is sent. A file that shrinks while it is sent fails the request; one that grows
// is sent up to the announced length, so the framing of the connection always holds.
struct FileBody {
    QString path;
    std::optional<qint64> expectedSize = std::nullopt;
};

struct HttpAuth {
    // `basicOrDigest` sends no credentials until a challenge names one of the two.
    enum class Scheme { basic, digest, basicOrDigest, any };
    Scheme scheme = Scheme::any;
    QString user;
    QString password;
};

// One outgoing HTTP request: any method, headers, a body from memory or a file, and the answer
// into memory or, when it succeeds, into a file.
struct ClientRequest {
    QByteArray method = "GET";
    QString url;  // complete, or a path under the client's base address
    HeaderList headers;
    std::variant<std::monostate, QByteArray, FileBody> body;
    std::optional<QString> responseFile;  // a 2xx answer's body goes here instead of memory
    // The most bytes written to `responseFile` (the size the file was announced with): a longer
    // answer fails the request there.
    std::optional<qint64> responseFileLimit;
    std::optional<HttpAuth> auth;
    // This request's own bounds instead of its client's (an answer that waits for a person).
    std::optional<RequestBounds> bounds;
    // Over HTTPS: the SHA-256 fingerprint (hex) the peer's certificate must have, for a peer
    // known by it; another certificate fails the request before anything is sent.
    std::optional<QString> peerFingerprint;

    static ClientRequest get(QString url);
    // A POST without a body.
    static ClientRequest post(QString url);
    static ClientRequest post(QString url, QByteArray body, const QByteArray& contentType);
    static ClientRequest postJson(QString url, const OrderedJson& json);
    static ClientRequest postJsonText(QString url, QByteArray jsonText);  // a JSON text already written

    bool hasBody() const { return !std::holds_alternative<std::monostate>(body); }
    std::optional<QByteArray> header(const QByteArray& name) const;
};

}  // namespace qm

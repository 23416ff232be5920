/*
 * Reads what an HTTP answer carries and turns a failed request into the application's general
 * Error, so that callers can treat network failures like others.
 */
#include "core/net/client_response.h"

namespace qm {

std::optional<QByteArray> ClientResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        // Repeated headers stay separate entries in `headers`; this gives the first.
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

bool ClientResponse::isJson() const {
    const QByteArray type = header("Content-Type").value_or(QByteArray()).toLower();
    const QByteArray mime = type.left(type.indexOf(';')).trimmed();
    return mime == "application/json" || mime.endsWith("+json");
}

Result<OrderedJson> ClientResponse::json() const {
    // With exceptions off, nlohmann's parser reports bad input, an empty body included, as a
    // discarded value.
    OrderedJson json = OrderedJson::parse(body.cbegin(), body.cend(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return Error{QStringLiteral("the answer of %1 is not valid JSON").arg(url), ErrorKind::malformedAnswer};
    return json;
}

Error HttpFailure::error() const {
    switch (kind) {
    case Kind::unreachable: return Error{message, ErrorKind::unreachable};
    case Kind::connectionCut: return Error{message, ErrorKind::connectionCut};
    case Kind::certificate: return Error{message, ErrorKind::certificate};
    case Kind::timeout: return Error{message, ErrorKind::timeout};
    case Kind::cancelled: return Error{message, ErrorKind::cancelled};
    // The status travels in the Error too; 0 stands for a failure that carries no answer.
    case Kind::badStatus: return Error{message, ErrorKind::httpStatus, response ? response->status : 0};
    case Kind::file: return Error{message, ErrorKind::localFile};
    case Kind::tooLarge: return Error{message, ErrorKind::tooLarge};
    // No ErrorKind matches this one, so it leaves the switch and gets the Error's default kind.
    case Kind::invalidRequest: break;
    }
    return Error{message};
}

const ClientResponse* ClientResult::anyResponse() const {
    if (ok()) return &response();
    const HttpFailure& f = failure();
    // Points into this result, so it is valid only while the result lives; null when no answer is
    // carried.
    return f.response ? &*f.response : nullptr;
}

}  // namespace qm

/*
 * Builds the common kinds of request; the `post` variants call one another, from JSON value to
 * JSON text to body with a type to the bare POST, so each adds just its own part.
 */
#include "core/net/client_request.h"

namespace qm {

ClientRequest ClientRequest::get(QString url) {
    ClientRequest request;
    request.url = std::move(url);
    return request;
}

ClientRequest ClientRequest::post(QString url) {
    ClientRequest request;
    request.method = "POST";
    request.url = std::move(url);
    return request;
}

// An empty `body` still counts as one for `hasBody`, unlike the POST made without it.
ClientRequest ClientRequest::post(QString url, QByteArray body, const QByteArray& contentType) {
    ClientRequest request = post(std::move(url));
    request.body = std::move(body);
    request.headers.emplace_back("Content-Type", contentType);
    return request;
}

ClientRequest ClientRequest::postJson(QString url, const OrderedJson& json) {
    return postJsonText(std::move(url), jsonBytes(json));
}

ClientRequest ClientRequest::postJsonText(QString url, QByteArray jsonText) {
    return post(std::move(url), std::move(jsonText), "application/json; charset=utf-8");
}

std::optional<QByteArray> ClientRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        // Header names ignore case; of several equal names the first one added wins.
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

}  // namespace qm

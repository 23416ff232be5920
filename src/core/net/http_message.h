#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm {

// One request as the server's routes see it, before its body is read.
struct HttpRequest {
    QString method;                          // "GET", "POST", ...
    QString path;                            // decoded path without the query
    std::map<QString, QString> query;        // decoded query parameters (the last of repeated keys)
    std::map<std::string, std::string> headers;  // names in lower case
    QString peerAddress;                     // dotted IPv4 form
    std::optional<QString> peerCertificateFingerprint;  // SHA-256 of the client certificate, upper-case hex
    std::optional<std::uint64_t> contentLength;         // absent for chunked or missing lengths

    std::optional<QString> queryValue(const QString& key) const {
        const auto it = query.find(key);
        if (it == query.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> header(const std::string& lowerCaseName) const {
        const auto it = headers.find(lowerCaseName);
        if (it == headers.end()) return std::nullopt;
        return it->second;
    }
};

// An answer held in memory. A 204 answer is sent without a body whatever `body` holds.
struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    QByteArray body;

    static HttpResponse text(int status, const QByteArray& body, std::string contentType = "text/plain; charset=utf-8") {
        return HttpResponse{status, {{"content-type", std::move(contentType)}}, body};
    }
};

}  // namespace qm

/*
 * Formats requests, answers and failures as lists of lines for the HTTP log. Addresses pass
 * through `uriLine`, which masks them, and bodies are reduced to their size. Each list ends with
 * an empty line that sets it apart from the next.
 */
#include "core/net/http_log_lines.h"

#include "core/net/log_masking.h"

#include <QFileInfo>

namespace qm {
namespace {

QString byteCount(qint64 bytes) { return QStringLiteral("[%1 bytes]").arg(bytes); }

}  // namespace

qint64 httpLogBodySize(const ClientRequest& request) {
    if (const auto* bytes = std::get_if<QByteArray>(&request.body)) return bytes->size();
    // A file's size is looked up on disk only when none was announced; a missing file counts as 0
    // bytes.
    if (const auto* file = std::get_if<FileBody>(&request.body))
        return file->expectedSize ? *file->expectedSize : QFileInfo(file->path).size();  // a request that changes it fails
    return 0;
}

namespace {

qint64 bodySize(const ClientResponse& response) { return response.body.size(); }

QString uriLine(const QString& uri) { return QStringLiteral("uri: ") + maskSecrets(uri); }

// The answer's lines after its header line.
QStringList responsePart(const ClientResponse& response) {
    // The empty string at the end closes the entry, so `httpLogResponseLines` adds none.
    return {uriLine(response.url), QStringLiteral("Response Text:"), byteCount(bodySize(response)), QString()};
}

}  // namespace

QStringList httpLogRequestLines(const ClientRequest& request) {
    return httpLogRequestLines(request.url, httpLogBodySize(request));
}

QStringList httpLogRequestLines(const QString& uri, qint64 bodySize) {
    return {QStringLiteral("*** Request ***"), uriLine(uri), QStringLiteral("data:"), byteCount(bodySize), QString()};
}

QStringList httpLogResponseLines(const ClientResponse& response) {
    return QStringList{QStringLiteral("*** Response ***")} + responsePart(response);
}

QStringList httpLogFailureLines(const QString& uri, const HttpFailure& failure) {
    // The message is masked like the address.
    QStringList lines{QStringLiteral("*** HttpFailure ***:"), uriLine(uri), maskSecrets(failure.message)};
    // A failure with an answer lists two addresses: the one passed in and the answer's own.
    if (failure.response) lines += responsePart(*failure.response);
    lines.append(QString());
    return lines;
}

}  // namespace qm

/*
 * Computes presigned S3 addresses locally, without asking the store. The location is checked, host
 * and path are formed for its addressing style, and a canonical request is hashed into the text
 * that is signed. The returned address must carry the same host, encoded path and query that were
 * signed, or the store refuses it.
 */
#include "standin/s3_presigner.h"

#include "core/foundation/digest.h"

#include <QStringList>
#include <QUrl>

#include <map>

namespace qm::standin {
namespace {

// Percent-encodes everything but the unreserved characters, as the signature's canonical form
// wants; `keepSlash` for object paths.
QByteArray awsEncode(const QString& text, bool keepSlash) {
    const QByteArray unreserved = keepSlash ? QByteArrayLiteral("-_.~/") : QByteArrayLiteral("-_.~");
    // Works on UTF-8 bytes: "a b/c" becomes a%20b/c with keepSlash and a%20b%2Fc without.
    return text.toUtf8().toPercentEncoding(unreserved);
}

QByteArray hexSha256(const QByteArray& data) { return sha256(data).toHex(); }

}  // namespace

Result<QString> presignS3Url(const S3Location& location, const QString& method, const QString& key,
                             const QDateTime& now, int expiresSeconds) {
    const QUrl server(location.serverUrl, QUrl::StrictMode);
    if (!server.isValid() || server.host().isEmpty() ||
        (server.scheme() != QStringLiteral("http") && server.scheme() != QStringLiteral("https"))) {
        return Error{QStringLiteral("the storage server address is not an http(s) address")};
    }
    if (location.bucket.isEmpty() || location.accessKey.isEmpty() || location.secretKey.isEmpty()) {
        return Error{QStringLiteral("the storage configuration lacks its bucket or keys")};
    }
    // The zone is optional in the program's form; S3 signs without one in its default region.
    const QString region = location.region.isEmpty() ? QStringLiteral("us-east-1") : location.region;
    // For host h, port 9000, bucket b and key k, path style gives h:9000 and /b/k, and the other
    // style b.h:9000 and /k.
    QString host = location.pathStyle ? server.host() : location.bucket + QLatin1Char('.') + server.host();
    if (server.port() != -1) host += QLatin1Char(':') + QString::number(server.port());
    const QString objectPath = location.pathStyle ? QLatin1Char('/') + location.bucket + QLatin1Char('/') + key
                                                  : QLatin1Char('/') + key;

    // Both stamps come from one UTC instant, because the day in the scope must match the one in
    // X-Amz-Date.
    const QDateTime utc = now.toUTC();
    const QString date = utc.toString(QStringLiteral("yyyyMMdd"));
    const QString amzDate = utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString scope = date + QLatin1Char('/') + region + QStringLiteral("/s3/aws4_request");

    // The map sorts the names, as the canonical query requires. The signature is missing here
    // because it cannot cover itself; it is appended at the end.
    const std::map<QByteArray, QByteArray> query{
        {"X-Amz-Algorithm", "AWS4-HMAC-SHA256"},
        {"X-Amz-Credential", awsEncode(location.accessKey + QLatin1Char('/') + scope, false)},
        {"X-Amz-Date", amzDate.toLatin1()},
        {"X-Amz-Expires", QByteArray::number(expiresSeconds)},
        {"X-Amz-SignedHeaders", "host"},
    };
    QByteArrayList pairs;
    for (const auto& [name, value] : query) pairs << name + '=' + value;
    const QByteArray canonicalQuery = pairs.join('&');

    // Only the host header is signed, and UNSIGNED-PAYLOAD stands in place of a body hash, since
    // the content of an upload is not known yet.
    const QByteArray canonicalRequest = method.toLatin1() + '\n' + awsEncode(objectPath, true) + '\n' +
                                        canonicalQuery + '\n' + "host:" + host.toUtf8() + "\n\nhost\nUNSIGNED-PAYLOAD";
    const QByteArray stringToSign = "AWS4-HMAC-SHA256\n" + amzDate.toLatin1() + '\n' + scope.toUtf8() + '\n' +
                                    hexSha256(canonicalRequest);

    QByteArray signingKey = hmacSha256("AWS4" + location.secretKey.toUtf8(), date.toLatin1());
    // Each result is the key of the next round. The order must be that of scope, or the signature
    // will not match.
    for (const QByteArray& part : {region.toUtf8(), QByteArrayLiteral("s3"), QByteArrayLiteral("aws4_request")}) {
        signingKey = hmacSha256(signingKey, part);
    }
    const QByteArray signature = hmacSha256(signingKey, stringToSign).toHex();

    return server.scheme() + QStringLiteral("://") + host + QString::fromUtf8(awsEncode(objectPath, true)) +
           QLatin1Char('?') + QString::fromLatin1(canonicalQuery) + QStringLiteral("&X-Amz-Signature=") +
           QString::fromLatin1(signature);
}

}  // namespace qm::standin

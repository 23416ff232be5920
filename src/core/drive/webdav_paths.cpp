#include "core/drive/webdav_paths.h"

#include <QUrl>

#include <algorithm>
#include <string_view>

namespace qm {
namespace {

QStringList segmentsOf(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

// Whether decoding leaves the segment as it is: nothing percent-encoded, and no lone half of a
// surrogate pair, which the round trip through UTF-8 would replace.
bool decodesToItself(QStringView segment) {
    for (const QChar c : segment)
        if (c == u'%' || c.isSurrogate()) return false;
    return true;
}

QStringList decodedSegments(const QString& encodedPath) {
    QStringList segments = segmentsOf(encodedPath);
    for (QString& segment : segments)
        if (!decodesToItself(segment)) segment = QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

// The path of an address a listing names, as the server wrote it. A listed address carries no
// query or fragment, so a "?" or "#" in it belongs to a name, whether the server encoded it or not.
QString listedAddressPath(const QString& href) {
    const qsizetype schemeEnd = href.indexOf(QStringLiteral("://"));
    if (schemeEnd < 0 || href.indexOf(u'/') < schemeEnd) return href;
    const qsizetype pathStart = href.indexOf(u'/', schemeEnd + 3);
    return pathStart < 0 ? QStringLiteral("/") : href.mid(pathStart);
}

}  // namespace

bool isSafeEntryName(QStringView name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

Result<QString> remoteUrl(const QString& baseUrl, const QString& path) {
    const QUrl base(baseUrl);
    if (!base.isValid() || (base.scheme() != QStringLiteral("http") && base.scheme() != QStringLiteral("https")))
        return Error{QStringLiteral("not an HTTP(S) address: ") + baseUrl};
    QString url = baseUrl;
    while (url.endsWith(u'/')) url.chop(1);
    const QStringList segments = segmentsOf(path);
    for (const QString& segment : segments) {
        if (!isSafeEntryName(segment)) return Error{QStringLiteral("unsafe name in the drive path: ") + segment};
        url += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    if (segments.isEmpty() || path.endsWith(u'/')) url += u'/';
    return url;
}

QStringList baseSegments(const QString& baseUrl) { return decodedSegments(QUrl(baseUrl).path(QUrl::FullyEncoded)); }

std::optional<QString> pathUnderBase(const QString& baseUrl, const QString& href) {
    return pathUnderBase(baseSegments(baseUrl), href);
}

std::optional<QString> pathUnderBase(const QStringList& base, const QString& href) {
    // Walked in place: a listing names every entry, so splitting each address into a list of
    // copied segments would cost more than the rest of the entry's reading.
    const QString encodedPath = listedAddressPath(href);
    const QStringView rest(encodedPath);
    QString path = QStringLiteral("/");
    path.reserve(encodedPath.size() + 1);
    qsizetype matchedBase = 0;
    QString decoded;
    for (qsizetype start = 0; start < rest.size();) {
        qsizetype end = rest.indexOf(u'/', start);
        if (end < 0) end = rest.size();
        const QStringView encoded = rest.sliced(start, end - start);
        start = end + 1;
        if (encoded.isEmpty()) continue;
        const bool plain = decodesToItself(encoded);
        if (!plain) decoded = QUrl::fromPercentEncoding(encoded.toUtf8());
        const QStringView segment = plain ? encoded : QStringView(decoded);
        if (matchedBase < base.size()) {
            if (segment != base[matchedBase]) return std::nullopt;
            ++matchedBase;
            continue;
        }
        if (!isSafeEntryName(segment)) return std::nullopt;
        path += segment;
        path += u'/';
    }
    if (matchedBase < base.size()) return std::nullopt;
    if (!encodedPath.endsWith(u'/') && path.size() > 1) path.chop(1);
    return path;
}

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Characters an address may hold as they are (RFC 3986: unreserved, reserved and "%").
bool mayStandInAddress(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

}  // namespace

QString encodedDriveAddress(const QString& typed) {
    const qsizetype schemeEnd = typed.indexOf(QStringLiteral("://"));
    const qsizetype pathStart = schemeEnd < 0 ? -1 : typed.indexOf(u'/', schemeEnd + 3);
    if (pathStart < 0) return typed;
    const QByteArray path = typed.mid(pathStart).toUtf8();
    QByteArray encoded;
    encoded.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const bool startsEscape = c == '%' && i + 2 < path.size() && isHexDigit(path[i + 1]) && isHexDigit(path[i + 2]);
        if (mayStandInAddress(c) && (c != '%' || startsEscape)) encoded += c;
        else encoded += QByteArray(1, c).toPercentEncoding();
    }
    return typed.left(pathStart) + QString::fromLatin1(encoded);
}

QStringList parentFolders(const QString& path) {
    const QStringList segments = segmentsOf(path);
    QStringList folders;
    QString folder = QStringLiteral("/");
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        folder += segments[i] + u'/';
        folders.append(folder);
    }
    return folders;
}

}  // namespace qm

/*
 * Builds the paths and full URLs of the LAN protocol's routes. A route becomes a name, the name
 * gets the prefix of its protocol version, and baseUrl adds scheme, host and port. targetRaw stays
 * with version 2, while targetDirect picks the version and can add a query.
 */
#include "core/lan/api_route.h"

#include <QUrl>
#include <QUrlQuery>

namespace qm {
namespace {

// These names are part of the protocol, so changing one breaks requests between devices that do
// not both have the change.
const char* routeName(ApiRoute route) {
    switch (route) {
    case ApiRoute::info: return "info";
    case ApiRoute::registerDevice: return "register";
    case ApiRoute::prepareUpload: return "prepare-upload";
    case ApiRoute::upload: return "upload";
    case ApiRoute::directMessage: return "direct-message";
    case ApiRoute::syncClipboard: return "sync-clipboard";
    case ApiRoute::requestClipboardSetting: return "request-clipboard-setting";
    case ApiRoute::connect: return "connect";
    case ApiRoute::isConnect: return "is-connect";
    case ApiRoute::cancel: return "cancel";
    case ApiRoute::show: return "show";
    }
    return "info";
}

// Only two routes were renamed between the versions.
const char* legacyRouteName(ApiRoute route) {
    switch (route) {
    case ApiRoute::prepareUpload: return "send-request";
    case ApiRoute::upload: return "send";
    default: return routeName(route);
    }
}

// The path must start with "/", as QUrl treats a URL with a host and a relative path as invalid.
// QUrl itself puts the brackets around an IPv6 address.
QUrl baseUrl(const QString& address, qint64 port, bool https, const QString& path) {
    QUrl url;
    url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(address);
    url.setPort(static_cast<int>(port));
    url.setPath(path);
    return url;
}

}  // namespace

// For prepareUpload this gives "/api/parcelnet/v1/send-request", where version 2 ends in
// "v2/prepare-upload".
QString apiRouteV1(ApiRoute route) {
    return QStringLiteral("/api/parcelnet/v1/") + QLatin1StringView(legacyRouteName(route));
}

QString apiRouteV2(ApiRoute route) { return QStringLiteral("/api/parcelnet/v2/") + QLatin1StringView(routeName(route)); }

QString targetRaw(ApiRoute route, const QString& address, qint64 port, bool https) {
    return baseUrl(address, port, https, apiRouteV2(route)).toString(QUrl::FullyEncoded);
}

QString targetDirect(ApiRoute route, const QString& address, qint64 port, bool https, const QString& version,
                     const std::optional<UrlQuery>& query) {
    // The comparison is exact: "1" or an empty version takes the version-2 path.
    const QString path = version == u"1.0" ? apiRouteV1(route) : apiRouteV2(route);
    QUrl url = baseUrl(address, port, https, path);
    if (query) {
        QUrlQuery encoded;
        for (const auto& [key, value] : *query) {
            // Encoding each part first keeps its own "&", "=", "+" or "%" from being read as query
            // syntax: the value "a&b" is written as "a%26b".
            encoded.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                                 QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        // An empty but present query still writes its "?".
        const QString text = encoded.query(QUrl::FullyEncoded);
        url.setQuery(text.isEmpty() ? QStringLiteral("") : text, QUrl::StrictMode);
    }
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace qm

#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

// The routes of the LAN protocol; each has a path for protocol version 1 and version 2.
enum class ApiRoute {
    info,
    registerDevice,  // "register"
    prepareUpload,
    upload,
    directMessage,
    syncClipboard,
    requestClipboardSetting,
    connect,
    isConnect,
    cancel,
    show,
};

QString apiRouteV1(ApiRoute route);
QString apiRouteV2(ApiRoute route);

// Query entries in the order they are written.
using UrlQuery = std::vector<std::pair<QString, QString>>;

// scheme://address:port + the route's version-2 path.
QString targetRaw(ApiRoute route, const QString& address, qint64 port, bool https);

// As targetRaw, with the version-1 path when `version` is exactly "1.0"; a query (even an empty
// one) follows a "?", its values percent-encoded where they need it.
QString targetDirect(ApiRoute route, const QString& address, qint64 port, bool https, const QString& version,
                     const std::optional<UrlQuery>& query = std::nullopt);

}  // namespace qm

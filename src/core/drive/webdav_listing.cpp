#include "core/drive/webdav_listing.h"

#include "core/drive/webdav_paths.h"
#include "core/drive/webdav_response_reader.h"
#include "core/foundation/logger.h"
#include "core/i18n/translations.h"

#include <QDate>
#include <QTimeZone>

#include <optional>

namespace qm {
namespace {

const Logger webdavListingLog(QStringLiteral("WebDavClient"));

// Modification times in the system's time zone, looked up once per listing: a time given in local
// time would have the C library look at the zone's file again for every entry. Without a zone the
// system names, local time is used all the same.
class LocalTimes {
public:
    QDateTime of(const QDateTime& utc) const { return zone_.isValid() ? utc.toTimeZone(zone_) : utc.toLocalTime(); }

private:
    const QTimeZone zone_ = QTimeZone::systemTimeZone();
};

std::optional<WebDavEntry> entryOf(const ListedResponse& response, const QStringList& base, const LocalTimes& localTimes) {
    const std::optional<QString> path = pathUnderBase(base, response.href);
    if (!path || *path == QStringLiteral("/")) {
        webdavListingLog.warning(QStringLiteral("left out a listed entry with an unsafe name or address: ") + response.href);
        return std::nullopt;
    }
    const ListedProperties& properties = response.properties;
    WebDavEntry entry;
    // The resource type says whether it is a folder; a file listed as "name/" is the file "name".
    const QString trimmed = path->endsWith(u'/') ? path->chopped(1) : *path;
    entry.isDir = properties.collection;
    entry.path = entry.isDir ? trimmed + u'/' : trimmed;
    entry.name = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    entry.contentType = properties.contentType;
    entry.size = entry.isDir ? 0 : properties.size;
    if (properties.modified) entry.modified = localTimes.of(*properties.modified);
    return entry;
}

QString failureText(const QString& what, const MultistatusFailure& failure) {
    if (!failure.notMultistatus) return what + QStringLiteral(" cannot be read: ") + failure.reason;
    const QString text = what + QStringLiteral(" is not a WebDAV multistatus answer");
    return failure.reason.isEmpty() ? text : text + QStringLiteral(": ") + failure.reason;
}

}  // namespace

QString listingTooLargeText() {
    return t().driveScreens.listingTooLarge(kMaxListingBytes / (1024 * 1024));
}

Result<std::vector<WebDavEntry>> parseFolderListing(const QByteArray& multistatus, const QString& baseUrl) {
    const QStringList base = baseSegments(baseUrl);
    const LocalTimes localTimes;
    std::vector<WebDavEntry> entries;
    bool first = true;
    const std::optional<MultistatusFailure> failure =
        readMultistatusResponses(multistatus, QDate::currentDate().year(), [&](ListedResponse&& response) {
            if (std::exchange(first, false) || !response.properties.ok) return true;
            if (std::optional<WebDavEntry> entry = entryOf(response, base, localTimes)) entries.push_back(std::move(*entry));
            return true;
        });
    if (failure) return Error{failureText(QStringLiteral("the folder listing"), *failure)};
    return entries;
}

Result<bool> parseIsFolder(const QByteArray& multistatus) {
    std::optional<bool> folder;
    const std::optional<MultistatusFailure> failure =
        readMultistatusResponses(multistatus, QDate::currentDate().year(), [&](ListedResponse&& response) {
            if (response.properties.ok) folder = response.properties.collection;
            return !folder;
        });
    if (failure) return Error{failureText(QStringLiteral("the answer"), *failure)};
    if (!folder) return Error{QStringLiteral("the answer describes nothing")};
    return *folder;
}

}  // namespace qm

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

// `inFolder` is the entry's path from the listed folder: "/name", or "/name/" as it was listed.
WebDavEntry entryOf(const ListedProperties& properties, const QString& folderPath, const QString& inFolder,
                    const LocalTimes& localTimes) {
    WebDavEntry entry;
    // The resource type says whether it is a folder; a file listed as "name/" is the file "name".
    const QString trimmed = folderPath + inFolder.mid(1, inFolder.size() - (inFolder.endsWith(u'/') ? 2 : 1));
    entry.isDir = properties.collection;
    entry.path = entry.isDir ? trimmed + u'/' : trimmed;
    entry.name = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    entry.contentType = properties.contentType;
    entry.size = entry.isDir ? 0 : properties.size;
    if (properties.modified) entry.modified = localTimes.of(*properties.modified);
    return entry;
}

// "/a//b" gives "/a/b/", as the drive's addresses are made.
QString asFolderPath(const QString& path) {
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    return segments.isEmpty() ? QStringLiteral("/") : u'/' + segments.join(u'/') + u'/';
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

Result<std::vector<WebDavEntry>> parseFolderListing(const QByteArray& multistatus, const QString& folderUrl,
                                                    const QString& folderPath) {
    const QStringList folder = baseSegments(folderUrl);
    const QString folderPrefix = asFolderPath(folderPath);
    const LocalTimes localTimes;
    std::vector<WebDavEntry> entries;
    qsizetype leftOut = 0;
    QString firstLeftOut;
    const std::optional<MultistatusFailure> failure =
        readMultistatusResponses(multistatus, QDate::currentDate().year(), [&](ListedResponse&& response) {
            const std::optional<QString> inFolder = pathUnderBase(folder, response.href);
            if (inFolder == QStringLiteral("/")) return true;  // the folder itself
            if (!response.properties.ok) return true;
            if (!inFolder) {
                webdavListingLog.warning(QStringLiteral("left out a listed entry with an unsafe name or address: ") + response.href);
                if (leftOut++ == 0) firstLeftOut = response.href;
                return true;
            }
            entries.push_back(entryOf(response.properties, folderPrefix, *inFolder, localTimes));
            return true;
        });
    if (failure) return Error{failureText(QStringLiteral("the folder listing"), *failure), ErrorKind::malformedAnswer};
    // Addresses read against the wrong folder would all fall outside it: an empty folder then
    // hides what is there, and an upload would take a name that is not free.
    if (entries.empty() && leftOut > 0)
        return Error{QStringLiteral("none of the %1 entries of the folder listing lies inside the folder %2 (the first: %3)")
                         .arg(leftOut)
                         .arg(folderUrl, firstLeftOut)};
    return entries;
}

Result<bool> parseIsFolder(const QByteArray& multistatus) {
    std::optional<bool> folder;
    const std::optional<MultistatusFailure> failure =
        readMultistatusResponses(multistatus, QDate::currentDate().year(), [&](ListedResponse&& response) {
            if (response.properties.ok) folder = response.properties.collection;
            return !folder;
        });
    if (failure) return Error{failureText(QStringLiteral("the answer"), *failure), ErrorKind::malformedAnswer};
    if (!folder) return Error{QStringLiteral("the answer describes nothing")};
    return *folder;
}

}  // namespace qm

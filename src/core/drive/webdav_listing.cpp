#include "core/drive/webdav_listing.h"

#include "core/drive/webdav_paths.h"
#include "core/drive/webdav_xml.h"
#include "core/foundation/logger.h"
#include "core/net/http_date.h"

#include <QDate>

#include <optional>

namespace qm {
namespace {

const Logger webdavListingLog(QStringLiteral("WebDavClient"));

// Properties of one <propstat>, or of a <response> from those of its property sets with status 200.
struct ListedProperties {
    bool ok = false;  // a property set with status 200
    bool collection = false;
    QString contentType;
    qint64 size = 0;
    std::optional<QDateTime> modified;
};

struct ListedResponse {
    QString href;
    ListedProperties properties;
};

// Reads one multistatus answer. The current year is taken once: it places the two-digit years of
// the old date form.
class ListingReader {
public:
    explicit ListingReader(const QByteArray& multistatus)
        : xml_(multistatus), currentYear_(QDate::currentDate().year()) {}

    QXmlStreamReader& xml() { return xml_; }

    ListedResponse response() {
        ListedResponse response;
        while (xml_.readNextStartElement()) {
            if (isDav(xml_, QLatin1StringView("href"))) {
                response.href = xml_.readElementText().trimmed();
            } else if (isDav(xml_, QLatin1StringView("propstat"))) {
                merge(response.properties, propstat());
            } else {
                xml_.skipCurrentElement();
            }
        }
        return response;
    }

private:
    static void merge(ListedProperties& into, const ListedProperties& found) {
        if (!found.ok) return;
        into.ok = true;
        into.collection = into.collection || found.collection;
        if (!found.contentType.isEmpty()) into.contentType = found.contentType;
        if (found.size) into.size = found.size;
        if (found.modified) into.modified = found.modified;
    }

    ListedProperties propstat() {
        ListedProperties found;
        while (xml_.readNextStartElement()) {
            if (isDav(xml_, QLatin1StringView("status"))) {
                const QStringList parts = xml_.readElementText().split(u' ', Qt::SkipEmptyParts);
                found.ok = parts.size() > 1 && parts[1] == QStringLiteral("200");
            } else if (isDav(xml_, QLatin1StringView("prop"))) {
                properties(found);
            } else {
                xml_.skipCurrentElement();
            }
        }
        return found;
    }

    void properties(ListedProperties& found) {
        while (xml_.readNextStartElement()) {
            if (isDav(xml_, QLatin1StringView("resourcetype"))) {
                while (xml_.readNextStartElement()) {
                    if (isDav(xml_, QLatin1StringView("collection"))) found.collection = true;
                    xml_.skipCurrentElement();
                }
            } else if (isDav(xml_, QLatin1StringView("getcontenttype"))) {
                found.contentType = xml_.readElementText().trimmed();
            } else if (isDav(xml_, QLatin1StringView("getcontentlength"))) {
                found.size = xml_.readElementText().trimmed().toLongLong();
            } else if (isDav(xml_, QLatin1StringView("getlastmodified"))) {
                found.modified = parseHttpDate(xml_.readElementText(), currentYear_);
                if (found.modified) *found.modified = found.modified->toLocalTime();
            } else {
                xml_.skipCurrentElement();
            }
        }
    }

    QXmlStreamReader xml_;
    const int currentYear_;
};

std::optional<WebDavEntry> entryOf(const ListedResponse& response, const QStringList& base) {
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
    entry.modified = properties.modified;
    return entry;
}

}  // namespace

QString listingTooLargeText() {
    return QStringLiteral("the folder listing is larger than the limit of %1 MiB").arg(kMaxListingBytes / (1024 * 1024));
}

Result<std::vector<WebDavEntry>> parseFolderListing(const QByteArray& multistatus, const QString& baseUrl) {
    ListingReader reader(multistatus);
    QXmlStreamReader& xml = reader.xml();
    std::vector<WebDavEntry> entries;
    if (!xml.readNextStartElement() || !isDav(xml, QLatin1StringView("multistatus")))
        return Error{QStringLiteral("the folder listing is not a WebDAV multistatus answer")};
    const QStringList base = baseSegments(baseUrl);
    bool first = true;
    while (xml.readNextStartElement()) {
        if (!isDav(xml, QLatin1StringView("response"))) {
            xml.skipCurrentElement();
            continue;
        }
        const ListedResponse response = reader.response();
        if (std::exchange(first, false) || !response.properties.ok) continue;
        if (std::optional<WebDavEntry> entry = entryOf(response, base)) entries.push_back(std::move(*entry));
    }
    if (xml.hasError()) return Error{QStringLiteral("the folder listing cannot be read: ") + xml.errorString()};
    return entries;
}

Result<bool> parseIsFolder(const QByteArray& multistatus) {
    ListingReader reader(multistatus);
    QXmlStreamReader& xml = reader.xml();
    if (!xml.readNextStartElement() || !isDav(xml, QLatin1StringView("multistatus")))
        return Error{QStringLiteral("the answer is not a WebDAV multistatus answer")};
    while (xml.readNextStartElement()) {
        if (!isDav(xml, QLatin1StringView("response"))) {
            xml.skipCurrentElement();
            continue;
        }
        const ListedResponse response = reader.response();
        if (response.properties.ok) return response.properties.collection;
    }
    if (xml.hasError()) return Error{QStringLiteral("the answer cannot be read: ") + xml.errorString()};
    return Error{QStringLiteral("the answer describes nothing")};
}

}  // namespace qm

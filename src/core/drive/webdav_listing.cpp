#include "core/drive/webdav_listing.h"

#include "core/drive/webdav_paths.h"
#include "core/foundation/logger.h"

#include <QLocale>
#include <QXmlStreamReader>

#include <optional>

namespace qm {
namespace {

const Logger webdavListingLog(QStringLiteral("WebDavClient"));
const QString kDav = QStringLiteral("DAV:");

struct ResponseFields {
    QString href;
    bool ok = false;  // a property set with status 200
    bool collection = false;
    QString contentType;
    qint64 size = 0;
    std::optional<QDateTime> modified;
};

// Properties of one <propstat>: kept only when its status says 200.
struct PropstatFields {
    bool ok = false;
    bool collection = false;
    QString contentType;
    qint64 size = 0;
    std::optional<QDateTime> modified;
};

std::optional<QDateTime> httpDate(const QString& text) {
    // RFC 1123, always in English and GMT: "Tue, 15 Nov 1994 08:12:31 GMT".
    QDateTime time = QLocale::c().toDateTime(text.trimmed(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!time.isValid()) return std::nullopt;
    time.setTimeSpec(Qt::UTC);
    return time.toLocalTime();
}

bool isDav(const QXmlStreamReader& xml, QLatin1StringView name) {
    return xml.namespaceUri() == kDav && xml.name() == name;
}

PropstatFields readPropstat(QXmlStreamReader& xml) {
    PropstatFields fields;
    while (xml.readNextStartElement()) {
        if (isDav(xml, QLatin1StringView("status"))) {
            const QStringList parts = xml.readElementText().split(u' ', Qt::SkipEmptyParts);
            fields.ok = parts.size() > 1 && parts[1] == QStringLiteral("200");
        } else if (isDav(xml, QLatin1StringView("prop"))) {
            while (xml.readNextStartElement()) {
                if (isDav(xml, QLatin1StringView("resourcetype"))) {
                    while (xml.readNextStartElement()) {
                        if (isDav(xml, QLatin1StringView("collection"))) fields.collection = true;
                        xml.skipCurrentElement();
                    }
                } else if (isDav(xml, QLatin1StringView("getcontenttype"))) {
                    fields.contentType = xml.readElementText().trimmed();
                } else if (isDav(xml, QLatin1StringView("getcontentlength"))) {
                    fields.size = xml.readElementText().trimmed().toLongLong();
                } else if (isDav(xml, QLatin1StringView("getlastmodified"))) {
                    fields.modified = httpDate(xml.readElementText());
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return fields;
}

ResponseFields readResponse(QXmlStreamReader& xml) {
    ResponseFields fields;
    while (xml.readNextStartElement()) {
        if (isDav(xml, QLatin1StringView("href"))) {
            fields.href = xml.readElementText().trimmed();
        } else if (isDav(xml, QLatin1StringView("propstat"))) {
            const PropstatFields found = readPropstat(xml);
            if (!found.ok) continue;
            fields.ok = true;
            fields.collection = fields.collection || found.collection;
            if (!found.contentType.isEmpty()) fields.contentType = found.contentType;
            if (found.size) fields.size = found.size;
            if (found.modified) fields.modified = found.modified;
        } else {
            xml.skipCurrentElement();
        }
    }
    return fields;
}

std::optional<WebDavEntry> entryOf(const ResponseFields& fields, const QString& baseUrl) {
    const std::optional<QString> path = pathUnderBase(baseUrl, fields.href);
    if (!path || *path == QStringLiteral("/")) {
        webdavListingLog.warning(QStringLiteral("left out a listed entry with an unsafe name or address: ") + fields.href);
        return std::nullopt;
    }
    WebDavEntry entry;
    entry.isDir = fields.collection;
    entry.path = entry.isDir && !path->endsWith(u'/') ? *path + u'/' : *path;
    QString trimmed = entry.path;
    while (trimmed.endsWith(u'/')) trimmed.chop(1);
    entry.name = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    entry.contentType = fields.contentType;
    entry.size = entry.isDir ? 0 : fields.size;
    entry.modified = fields.modified;
    return entry;
}

}  // namespace

Result<std::vector<WebDavEntry>> parseFolderListing(const QByteArray& multistatus, const QString& baseUrl) {
    QXmlStreamReader xml(multistatus);
    std::vector<WebDavEntry> entries;
    if (!xml.readNextStartElement() || !isDav(xml, QLatin1StringView("multistatus")))
        return Error{QStringLiteral("the folder listing is not a WebDAV multistatus answer")};
    bool first = true;
    while (xml.readNextStartElement()) {
        if (!isDav(xml, QLatin1StringView("response"))) {
            xml.skipCurrentElement();
            continue;
        }
        const ResponseFields fields = readResponse(xml);
        if (std::exchange(first, false) || !fields.ok) continue;
        if (std::optional<WebDavEntry> entry = entryOf(fields, baseUrl)) entries.push_back(std::move(*entry));
    }
    if (xml.hasError()) return Error{QStringLiteral("the folder listing cannot be read: ") + xml.errorString()};
    return entries;
}

}  // namespace qm

/*
 * Turns the answer to a partly failed delete or move into a list of entries and that list into one
 * line of text. Parsing walks the responses in order, gathers the addresses and status of each,
 * and keeps those whose status does not start with "2".
 */
#include "core/drive/webdav_multistatus.h"

#include "core/drive/webdav_paths.h"
#include "core/drive/webdav_xml.h"

#include <QStringList>

namespace qm {
namespace {

// With 8 failures the text names 5 and ends in " and 3 more".
constexpr qsizetype kNamedEntries = 5;

// "HTTP/1.1 403 Forbidden" gives "403 Forbidden".
QString statusOfLine(const QString& line) {
    const QString trimmed = line.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    return space < 0 ? trimmed : trimmed.mid(space + 1);
}

bool isSuccess(const QString& status) { return status.startsWith(u'2'); }

}  // namespace

Result<std::vector<WebDavFailedEntry>> parseFailedEntries(const QByteArray& multistatus, const QString& baseUrl) {
    QXmlStreamReader xml(multistatus);
    if (!xml.readNextStartElement() || !isDav(xml, QLatin1StringView("multistatus")))
        return Error{QStringLiteral("the answer is not a WebDAV multistatus answer")};
    std::vector<WebDavFailedEntry> failed;
    while (xml.readNextStartElement()) {
        if (!isDav(xml, QLatin1StringView("response"))) {
            xml.skipCurrentElement();
            continue;
        }
        QStringList hrefs;
        QString status;
        while (xml.readNextStartElement()) {
            if (isDav(xml, QLatin1StringView("href"))) hrefs.append(xml.readElementText().trimmed());
            else if (isDav(xml, QLatin1StringView("status"))) status = statusOfLine(xml.readElementText());
            else xml.skipCurrentElement();
        }
        // Judged after the whole response is read, so the status may stand before or after the
        // addresses it applies to. A response without a status of its own adds nothing.
        if (status.isEmpty() || isSuccess(status)) continue;
        for (const QString& href : hrefs) failed.push_back({pathUnderBase(baseUrl, href).value_or(href), status});
    }
    // The loops also stop on malformed XML, so the error is checked here and the entries gathered
    // so far are dropped.
    if (xml.hasError()) return Error{QStringLiteral("the multistatus answer cannot be read: ") + xml.errorString()};
    return failed;
}

QString failedEntriesText(const QString& done, const std::vector<WebDavFailedEntry>& failed) {
    QStringList named;
    for (qsizetype i = 0; i < qsizetype(failed.size()) && i < kNamedEntries; ++i)
        named.append(failed[size_t(i)].path + QStringLiteral(" (") + failed[size_t(i)].status + u')');
    // The paths are joined on rather than passed through arg(), so a "%1" in a file name stays as
    // it is.
    QString text = QStringLiteral("not everything was %1").arg(done) + QString::fromLatin1(kFailedEntriesText) + named.join(QStringLiteral(", "));
    if (qsizetype(failed.size()) > kNamedEntries)
        text += QStringLiteral(" and %1 more").arg(qsizetype(failed.size()) - kNamedEntries);
    return text;
}

}  // namespace qm

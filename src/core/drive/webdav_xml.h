#pragma once

#include <QLatin1StringView>
#include <QXmlStreamReader>

namespace qm {

// Whether the reader stands on the WebDAV element `name` ("DAV:" namespace).
inline bool isDav(const QXmlStreamReader& xml, QLatin1StringView name) {
    return xml.namespaceUri() == QStringView(u"DAV:") && xml.name() == name;
}

}  // namespace qm

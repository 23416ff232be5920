/*
 * Cuts a listed content type at its first ";" and looks the name up only when nothing is left.
 */
#include "core/drive/webdav_media_type.h"

#include "core/foundation/file_type.h"

namespace qm {

QString mediaTypeOf(const WebDavEntry& entry) {
    const QString type = entry.contentType.section(u';', 0, 0).trimmed().toLower();
    return type.isEmpty() ? lookupMime(entry.name) : type;
}

}  // namespace qm

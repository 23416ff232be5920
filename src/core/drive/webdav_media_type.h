#pragma once

#include "core/drive/webdav_entry.h"

#include <QString>

namespace qm {

// The media type of a listed file, in lower case and without parameters ("text/plain;
// charset=utf-8" gives "text/plain"); when the server sends none, the one the standard table
// gives for the name's extension ("application/octet-stream" when it gives none).
QString mediaTypeOf(const WebDavEntry& entry);

}  // namespace qm

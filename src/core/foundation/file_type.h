#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <optional>

namespace qm {

// The coarse kind of a file. `direct` marks a direct message in the conversation timelines and
// never comes from a file.
enum class FileType { image, video, pdf, text, apk, other, direct };

QString fileTypeNameOf(FileType type);  // the value's own name: "image", "pdf", ...
// The same name, under which the JSON key tables write a kind.
inline QString enumName(FileType type) { return fileTypeNameOf(type); }

// The value whose name is exactly `name`.
std::optional<FileType> parseFileTypeName(const QString& name);

// A stored name; any other text is an error.
Result<FileType> fileTypeFromString(const QString& name);

// A name or a MIME type (compared ignoring letter case); `other` when neither fits.
FileType fileTypeFromMimeType(const QString& text);

// The kind the wire's "fileType" names: a MIME type (letter case matters) when it holds "/",
// otherwise a kind's name; `other` when it fits nothing.
FileType fileTypeFromWire(const QString& text);

// The kind of a file name by its extension.
FileType guessFileType(const QString& fileName);

// The MIME type the standard table gives for the extension of `fileName`, or
// "application/octet-stream" when it gives none.
QString lookupMime(const QString& fileName);

}  // namespace qm

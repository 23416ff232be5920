#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/foundation/file_type.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

// One offered file. "fileType" travels as the MIME type of the name's extension towards
// version-2 peers and as the kind's name towards "1.0" peers (`legacy`, which is not sent).
struct FileDto {
    QString id;
    QString fileName;
    qint64 size = 0;
    FileType fileType = FileType::other;
    std::optional<QString> hash;
    std::optional<QString> preview;
    std::optional<qint64> lastModifiedMilli;
    bool legacy = false;

    bool operator==(const FileDto&) const = default;
    QString toString() const;

    // The MIME type of `fileName`'s extension; also the Content-Type of its upload.
    QString lookupMime() const;

    // The three optional keys are written only when present.
    OrderedJson toJson() const;
    static Result<FileDto> fromJson(const OrderedJson& json);
};

// File id to record, in the order of the offer.
using FileDtoMap = std::vector<std::pair<QString, FileDto>>;
// File id to upload token, in the order of the answer.
using FileTokenMap = std::vector<std::pair<QString, QString>>;

}  // namespace qm

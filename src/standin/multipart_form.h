#pragma once

#include "core/foundation/result.h"

#include <QByteArray>
#include <QString>

namespace qm::standin {

struct FormFile {
    QString fileName;
    QByteArray data;
};

// The file of the field `fieldName` in a "multipart/form-data" body whose Content-Type header is
// `contentType`; an error when the form or the field is missing or malformed.
Result<FormFile> readFormFile(const QByteArray& contentType, const QByteArray& body, const QByteArray& fieldName);

}  // namespace qm::standin

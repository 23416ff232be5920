#pragma once

#include "core/foundation/result.h"

#include <QDateTime>
#include <QString>

namespace qm::standin {

// Where and as whom an object store is reached.
struct S3Location {
    QString serverUrl;  // "https://host[:port]" or "http://..."
    QString region;
    QString bucket;
    QString accessKey;
    QString secretKey;
    bool pathStyle = true;  // false: the bucket is the first label of the host name
};

// An address with AWS Signature Version 4 in its query, valid for `expiresSeconds` from `now`:
// anyone holding it may do `method` on the object `key` and nothing else, without credentials.
Result<QString> presignS3Url(const S3Location& location, const QString& method, const QString& key,
                             const QDateTime& now, int expiresSeconds);

}  // namespace qm::standin

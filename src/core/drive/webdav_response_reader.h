#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

// Properties of one <propstat>, or of a <response> from those of its property sets with status 200.
struct ListedProperties {
    bool ok = false;  // a property set with status 200
    bool collection = false;
    QString contentType;
    qint64 size = 0;
    std::optional<QDateTime> modified;  // in UTC
};

// What one <response> of a multistatus answer says.
struct ListedResponse {
    QString href;
    ListedProperties properties;
};

// Why a multistatus answer was not read to its end.
struct MultistatusFailure {
    bool notMultistatus = false;  // the answer's first element is no WebDAV multistatus, or there is none
    QString reason;  // what was wrong where, empty when the first element is another one
};

// Reads the <response> elements of a WebDAV multistatus answer as they come, handing each to `each`
// once its end is read; `each` returning false ends the reading there, without a failure. What
// follows the end of the multistatus element is not read. Entities are never loaded from outside,
// and an answer that declares entities is refused: it comes from a server that may be hostile.
// The current year places the two-digit years of the old date form.
std::optional<MultistatusFailure> readMultistatusResponses(const QByteArray& answer, int currentYear,
                                                           const std::function<bool(ListedResponse&&)>& each);

}  // namespace qm

#pragma once

#include "core/db/clipboard_content_tb.h"
#include "core/foundation/result.h"

#include <QDateTime>
#include <QString>

namespace qm {

// One clipboard history item as the screens hold it.
struct ClipboardContent {
    qint64 id = 0;  // the row's key; 0 until stored
    QString content = {};
    QDateTime createTime = {};
    QString sender = {};
    bool base64Encoded = false;

    bool operator==(const ClipboardContent&) const = default;

    // The text to show and copy: `content` decoded from Base64 and UTF-8 when flagged so,
    // otherwise `content` itself. Malformed Base64 or UTF-8 is an error.
    Result<QString> realContent() const;

    // The insert form of the item's row (key absent).
    ClipboardContentTbCompanion toCompanion() const;
    static ClipboardContent fromRow(const ClipboardContentTbData& row);
};

// The clipboard-sync flag of one peer device.
struct DeviceSetting {
    bool allowed = false;

    bool operator==(const DeviceSetting&) const = default;
};

}  // namespace qm

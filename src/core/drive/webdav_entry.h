#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// One element of a folder listing.
struct WebDavEntry {
    QString path;  // from the drive's root, decoded: "/a/b.txt", a folder with a trailing "/"
    bool isDir = false;
    QString name;  // the last segment, decoded
    QString contentType;  // empty when the server sends none
    qint64 size = 0;  // 0 for folders and when absent
    std::optional<QDateTime> modified;  // local time

    bool operator==(const WebDavEntry&) const = default;
};

}  // namespace qm
